// tarnell-cli preview --boot-screen: the PNG is the image's sign-on lines drawn with its own
// glyphs, pixel for pixel, light grey on black.
#include <QImage>
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "font/console.h"
#include "image/decode.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

namespace {

// The first difference between the picture and the image's glyphs at the text cells, computed
// here from the image's bytes: the lines of area 1 then area 2, one per row from the top left.
QString CompareScreen(const QImage& png, const std::string& rom, int h, int scale) {
    Image img;
    // The expected picture is worked out from the same file the program was given, so no stored
    // reference PNG has to be kept in step with the fonts or the sign-on text.
    const std::vector<uint8_t> bytes = ReadBytes(rom);
    // The copy stops at the size of the fixed buffer, so a file longer than the buffer cannot
    // write past its end.
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), img.buff.size()), img.buff.begin());
    img.bufsize = static_cast<int>(bytes.size());
    Decoded d;
    if (DecodeImage(img, d) != 0) return "the image does not decode";
    std::vector<std::string> lines = d.info.lines1;
    lines.insert(lines.end(), d.info.lines2.begin(), d.info.lines2.end());
    const uint8_t* g = font::ImageFont(img, h);
    if (!g) return "no font";
    // The size is checked before any pixel: 640 is 80 cells of 8 pixels, and 25 is the number of
    // text rows, so height 16 at scale 2 needs 1280 by 800. A PNG that failed to load has width 0
    // and is reported here too.
    if (png.width() != 640 * scale || png.height() != 25 * h * scale) return QString("size %1x%2").arg(png.width()).arg(png.height());
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const int sx = x / scale, sy = y / scale;
            const size_t row = static_cast<size_t>(sy / h), col = static_cast<size_t>(sx / 8);
            bool set = false;
            // Cells past the end of a line, or below the last line, stay black. The cast to an
            // unsigned byte matters for codes above 127: where char is signed, 0x8F would
            // otherwise be -113 and index before the font instead of at glyph 143.
            if (row < lines.size() && col < lines[row].size())
                set = (g[static_cast<uint8_t>(lines[row][col]) * h + sy % h] >> (7 - sx % 8)) & 1;
            const QRgb want = set ? qRgb(0xAA, 0xAA, 0xAA) : qRgb(0, 0, 0);
            // The mask drops the alpha byte, so only red, green and blue are compared.
            if ((png.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) return QString("pixel %1,%2").arg(x).arg(y);
        }
    // An empty string means that every pixel matched; the callers test for exactly that.
    return {};
}

}  // namespace

class CliBootScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row. The column names must equal the variable names in its QFETCH lines.
    void theDemoImagesScreen_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("scale");
        QTest::newRow("16 rows") << 16 << 1;
        QTest::newRow("14 rows") << 14 << 1;
        QTest::newRow("16 rows, scaled") << 16 << 2;
    }
    void theDemoImagesScreen() {
        QFETCH(int, height);
        QFETCH(int, scale);
        TempDir d;
        const std::string out = d.file("boot.png");
        auto r = RunProgram(TARNELL_CLI, {"preview", "--image", TARNELL_DEMO_IMAGE, "--boot-screen", "-o", out, "--height",
                                          std::to_string(height), "--scale", std::to_string(scale)});
        QVERIFY2(r.status == 0, r.err.c_str());
        // The same totals are expected in all the rows, since height and scale change the picture
        // but not the text.
        QVERIFY2(r.out.find("4 lines, 27 characters") != std::string::npos, r.out.c_str());
        const QImage png(QString::fromStdString(out));
        QVERIFY(!png.isNull());
        const QString diff = CompareScreen(png, TARNELL_DEMO_IMAGE, height, scale);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A Cyrillic font and text put in by the command line show on the screen.
    void aCyrillicFontAndText() {
        TempDir d;
        // Each run's output is the next run's input: the font goes into a copy of the demo image,
        // the text into a copy of that, and the last copy is drawn.
        const std::string withFont = d.file("font.rom"), withText = d.file("text.rom"), txt = d.file("t.txt"),
                          out = d.file("boot.png");
        auto r = RunProgram(TARNELL_CLI, {"font", TARNELL_DEMO_IMAGE, fixtures::RealCpi("EGA3.CPI"), "866", "-o", withFont});
        QVERIFY2(r.status == 0, r.err.c_str());
        const std::string text = "\u041F\u0440\u0438\u0432\u0435\u0442!\n\u041C\u0438\u0440\n";
        WriteBytes(txt, std::vector<uint8_t>(text.begin(), text.end()));
        r = RunProgram(TARNELL_CLI, {"set", withFont, "--info1", txt, "--codepage", "866", "-o", withText});
        QVERIFY2(r.status == 0, r.err.c_str());
        r = RunProgram(TARNELL_CLI, {"preview", "--image", withText, "--boot-screen", "-o", out});
        QVERIFY2(r.status == 0, r.err.c_str());
        // This preview is run without --height or --scale, so comparing at 16 and 1 also checks
        // the defaults.
        const QString diff = CompareScreen(QImage(QString::fromStdString(out)), withText, 16, 1);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void refusals() {
        TempDir d;
        const std::string out = d.file("boot.png");
        auto r = RunProgram(TARNELL_CLI, {"preview", "--image", TARNELL_DEMO_IMAGE, "--boot-screen", "--height", "8", "-o", out});
        QCOMPARE(r.status, 2);
        r = RunProgram(TARNELL_CLI, {"preview", fixtures::RealCpi("EGA.CPI"), "437", "--boot-screen", "-o", out});
        QCOMPARE(r.status, 2);
        const std::string noFont = d.file("nofont.rom");
        // Unlike the two refusals above, which end with status 2, this image is a readable file
        // with a valid checksum but no font to draw with, and the status is 1.
        QVERIFY(fixtures::ImageBuilder(64).device(0x0150).fixChecksum().writeFile(noFont));
        r = RunProgram(TARNELL_CLI, {"preview", "--image", noFont, "--boot-screen", "-o", out});
        QCOMPARE(r.status, 1);
        // One check at the end covers the three runs, because they all name the same output path
        // and nothing deletes it in between.
        QVERIFY(!std::filesystem::exists(out));
    }
};

QTEST_MAIN(CliBootScreenTest)
#include "cli_boot_screen_test.moc"
