// tarnell-cli preview: the PNG holds the grid the font window draws.
#include <QImage>
#include <QtTest>

#include <string>
#include <vector>

#include "font/cpi.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::CpiFont;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;
namespace font = tarnell::font;

namespace {

std::string Cpi(const char* name) { return tarnell::fixtures::RealCpi(name); }

// Gives the file offset of the first entry for the code page, or -1 when there is none. Callers
// must rule out -1 before using the result as an index.
int64_t HeaderOf(const std::vector<uint8_t>& file, int cp) {
    const font::CpiScan s = font::ScanCpi(file.data(), static_cast<int>(file.size()));
    for (const font::CpiEntry& e : s.entries)
        if (e.code_page == cp) return e.header;
    return -1;
}

// Every pixel: black where a set glyph bit of a drawn cell lands, white elsewhere.
QString CompareGrid(const QImage& img, const std::vector<uint8_t>& file, int64_t h, int cells, int scale) {
    // The byte at the header offset is the glyph height. The bitmaps start 6 bytes after it, one
    // byte per glyph line.
    const int height = file[static_cast<size_t>(h)];
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int gx = x / scale, gy = y / scale;
            const int j = (gx - 11) / 18, i = gy / 18, k = gy % 18, n = 18 * j + 18 - gx;
            bool set = false;
            // These bounds also protect the read below: a gap pixel, or a character at or beyond
            // the cell count, never reaches the file's bytes.
            if (gx >= 11 && j < 16 && i < 16 && k < height && n >= 0 && n <= 7 && 16 * i + j < cells)
                set = file[static_cast<size_t>(h + 6 + (16 * i + j) * height + k)] >> n & 1;
            const QRgb want = set ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            if ((img.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) return QString("pixel %1,%2").arg(x).arg(y);
        }
    return {};
}

}  // namespace

class CliPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void realCodePages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("cp");
        QTest::addColumn<int>("scale");
        QTest::newRow("437") << "EGA.CPI" << 437 << 1;
        QTest::newRow("866 scaled") << "EGA3.CPI" << 866 << 3;
        QTest::newRow("1253 Greek") << "EGA2WIN.CPI" << 1253 << 1;
    }

    void realCodePages() {
        QFETCH(QString, file);
        QFETCH(int, cp);
        QFETCH(int, scale);
        TempDir d;
        const std::string cpi = Cpi(file.toStdString().c_str());
        auto r = RunProgram(TARNELL_CLI, {"preview", cpi, std::to_string(cp), "-o", d.file("p.png"), "--scale",
                                          std::to_string(scale)});
        QVERIFY2(r.status == 0, r.err.c_str());
        QImage img(QString::fromStdString(d.file("p.png")));
        QVERIFY(!img.isNull());
        // CompareGrid only walks the pixels the picture has, so a cropped picture could pass
        // without this check. The last column is 11 + 15 * 18 + 7 = 288 and the last line is 15 *
        // 18 + 15 = 285, hence 289 by 286.
        QCOMPARE(img.size(), QSize(289 * scale, 286 * scale));
        const std::vector<uint8_t> bytes = ReadBytes(cpi);
        const int64_t h = HeaderOf(bytes, cp);
        QVERIFY(h > 0);
        // Comparing with an empty string makes a failure print the first wrong pixel.
        QCOMPARE(CompareGrid(img, bytes, h, 256, scale), QString());
    }

    void aFontOf128Characters() {
        TempDir d;
        std::vector<CpiFont> fonts = CpiBuilder::Fonts({14, 16, 8});
        for (auto& f : fonts) f.count = 128;
        CpiBuilder b;
        b.codePage(850, fonts).padTo(20000);
        WriteBytes(d.file("half.cpi"), b.bytes());
        auto r = RunProgram(TARNELL_CLI, {"preview", d.file("half.cpi"), "850", "-o", d.file("p.png")});
        QVERIFY2(r.status == 0, r.err.c_str());
        QImage img(QString::fromStdString(d.file("p.png")));
        QCOMPARE(CompareGrid(img, b.bytes(), b.lastHeader(), 128, 1), QString());
        // Grid rows 8 to 15 stay blank.
        for (int y = 18 * 8; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) QCOMPARE(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
    }

    void refusals() {
        TempDir d;
        struct Case {
            std::string cpi, cp;
            int status;
        };
        // The first two cases name real files and expect status 1; the third names a path that was
        // never created and expects 2.
        const std::vector<Case> cases = {
            {Cpi("EGA.CPI"), "866", 1}, {Cpi("claviseg.cpi"), "437", 1}, {d.file("none.cpi"), "437", 2}};
        for (const Case& c : cases) {
            auto r = RunProgram(TARNELL_CLI, {"preview", c.cpi, c.cp, "-o", d.file("p.png")});
            QCOMPARE(r.status, c.status);
            // Checked after each run, so a stray PNG is blamed on the case that wrote it.
            QVERIFY(!QFile::exists(QString::fromStdString(d.file("p.png"))));
        }
    }
};

// No GUI application object is needed, since QImage can load and read a PNG without one.
QTEST_GUILESS_MAIN(CliPreviewTest)
#include "cli_preview_test.moc"
