// The font window through the real panel file: choosing a code page file, the list,
// the preview on the canvas, OK and Cancel, and the saved image.
#include <QAbstractButton>
#include <QDir>
#include <QListWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/font_cmds.h"
#include "app/globals.h"
#include "app/image_window.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/status_bar.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "image/identify.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"
#include "font/codepage.h"
#include "font/console.h"
#include "font/preview.h"
#include "font/psf.h"
#include "font/replace.h"
#include <QComboBox>
#include <QLabel>

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::CpiFont;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

namespace {

// What OK says without an image to work on, and without a code page chosen.
const char* kNoImage = "No supported BIOS image is loaded: open one before replacing its fonts!";
const char* kNoCodePage = "No code page is selected: choose a CPI file with EGA code pages first!";

std::string Cpi(const char* name) { return tarnell::fixtures::RealCpi(name); }

QListWidget* List() { return qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST)); }

// The code page numbers the list shows: each label's text before the code page's name.
std::vector<std::string> Labels() {
    std::vector<std::string> v;
    for (int i = 0; i < List()->count(); ++i)
        v.push_back(List()->item(i)->text().section(QString::fromUtf8(" \u2014 "), 0, 0).toStdString());
    return v;
}

void Click(int panel, int control) {
    auto* b = qobject_cast<QAbstractButton*>(rte::CtrlWidget(panel, control));
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

bool FontWindowShown() { return rte::PanelWidget(fp)->isVisible(); }

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Compares the canvas with the glyphs of the font whose header is at h in the file:
// every cell of a code below `cells` shows its glyph bit for bit in the pen colour,
// every other pixel is background.
void ExpectCanvasShows(const std::vector<uint8_t>& file, size_t h, int cells) {
    const QImage img = rte::CanvasImage(fp, FONT_CANVAS);
    QVERIFY(!img.isNull());
    const QWidget* canvas = rte::CtrlWidget(fp, FONT_CANVAS);
    const QRgb pen = canvas->property("penColor").value<QColor>().rgb();
    const QRgb bg = canvas->property("backgroundColor").value<QColor>().rgb();
    QVERIFY(pen != bg);
    const int height = file[h];
    std::vector<uint8_t> expect(static_cast<size_t>(img.width() * img.height()), 0);
    for (int c = 0; c < cells; ++c)
        for (int k = 0; k < height; ++k)
            for (int n = 0; n < 8; ++n)
                if (file[h + 6 + static_cast<size_t>(c * height + k)] >> n & 1) {
                    const int x = 18 * (c % 16) + 18 - n, y = 18 * (c / 16) + k;
                    if (x < img.width() && y < img.height()) expect[static_cast<size_t>(y * img.width() + x)] = 1;
                }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb want = expect[static_cast<size_t>(y * img.width() + x)] ? pen : bg;
            if ((img.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF))
                QFAIL(qPrintable(QString("canvas pixel %1,%2 differs").arg(x).arg(y)));
        }
}

bool CanvasBlank() {
    const QImage img = rte::CanvasImage(fp, FONT_CANVAS);
    const QRgb bg = rte::CtrlWidget(fp, FONT_CANVAS)->property("backgroundColor").value<QColor>().rgb();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF)) return false;
    return true;
}

// The font block's three areas as the image holds them, and as a code page stored
// 16, 14, 8 from header h would fill them.
std::vector<uint8_t> Block(const uint8_t* image, int F) { return std::vector<uint8_t>(image + F, image + F + 9728); }
std::vector<uint8_t> CodePageAreas(const std::vector<uint8_t>& file, size_t h) {
    std::vector<uint8_t> areas(9728);
    size_t pos = h;
    for (int r = 0; r < 3; ++r) {
        const int height = file[pos];
        const int at = height == 8 ? 0 : height == 14 ? 2048 : 5632;
        std::copy(file.begin() + static_cast<long>(pos + 6), file.begin() + static_cast<long>(pos + 6 + 256 * height),
                  areas.begin() + at);
        pos += 6 + 256 * static_cast<size_t>(height);
    }
    return areas;
}

// Headers of the first font of each EGA code page, as the file's entries give them.
std::vector<size_t> Headers(const std::vector<uint8_t>& file) {
    std::vector<size_t> v;
    const std::string ega = "EGA     ";
    for (size_t p = 8; p + 9728 < file.size(); ++p)
        if (std::equal(ega.begin(), ega.end(), file.begin() + static_cast<long>(p))) {
            v.push_back(U16(file, p + 16) + 6);
            p += 9727;
        }
    return v;
}

// The canvas shows exactly the 256 glyphs of height rows at glyphs (256 x height bytes).
QString CanvasShowsFont(int control, const uint8_t* glyphs, int height) {
    const QImage img = rte::CanvasImage(fp, control);
    if (img.isNull()) return "no canvas image";
    const QRgb pen = rte::CtrlWidget(fp, control)->property("penColor").value<QColor>().rgb();
    font::GridBitmap want(img.width(), img.height());
    if (glyphs) font::DrawGlyphGrid(glyphs, 256 * height, 0, height, 0, 256, want);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (((img.pixel(x, y) & 0xFFFFFF) == (pen & 0xFFFFFF)) != want.at(x, y))
                return QString("canvas %1 pixel %2,%3 differs").arg(control).arg(x).arg(y);
    return {};
}

QComboBox* HeightRing() { return qobject_cast<QComboBox*>(rte::CtrlWidget(fp, FONT_HEIGHT)); }
void ChooseHeight(int rows) {
    // As a user does: the selector open, the entry clicked through the keyboard.
    QComboBox* c = HeightRing();
    c->setFocus();
    const int want = c->findData(rows);
    for (int i = 0; i < 3 && c->currentIndex() < want; ++i) QTest::keyClick(c, Qt::Key_Down);
    for (int i = 0; i < 3 && c->currentIndex() > want; ++i) QTest::keyClick(c, Qt::Key_Up);
}
std::string ImageNote() { return qobject_cast<QLabel*>(rte::CtrlWidget(fp, FONT_IMAGE_NOTE))->text().toStdString(); }

}  // namespace

class FontWindowTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
    std::unique_ptr<TempDir> dir_;

    // Starts the program with img as the card's image in video memory.
    void StartWith(const ImageBuilder& img) {
        dir_ = std::make_unique<TempDir>();
        const std::string rom = dir_->file("card.rom");
        QVERIFY(img.writeFile(rom));
        QVERIFY2(program_.start({.cardImage = rom, .show = false}), program_.why());
        QCOMPARE(LastDecodeResult, 0);
        dialogs_.shown.clear();
    }

    int kFontBlockAt() const { return font::FindFontBlock(image); }

    void Choose(const std::string& path) {
        dialogs_.files.push_back(path);
        Click(mp, MAIN_FONT);
    }

private slots:
    void init() { program_.reset(); }

    void chooseSelectPreviewOkAndSave() {
        StartWith(ImageBuilder::GeForce2());
        const std::vector<uint8_t> file = ReadBytes(Cpi("EGA.CPI"));
        const std::vector<size_t> headers = Headers(file);
        QCOMPARE(headers.size(), size_t(6));

        Choose(Cpi("EGA.CPI"));
        QCOMPARE(dialogs_.count("file"), 1);
        const rte::FileRequest& req = dialogs_.shown.front().request;
        QCOMPARE(req.title, std::string("Select CodePage File"));
        QCOMPARE(req.directory, std::string(""));
        QCOMPARE(req.fileSpec, std::string("*.cpi"));  // the default file is not on this system
        QCOMPARE(req.typeList, std::string("*.cpi"));
        QCOMPARE(req.buttonLabel, int(VAL_LOAD_BUTTON));
        QVERIFY(!req.restrictDirectory);
        QVERIFY(req.restrictExtension);
        QVERIFY(req.allowCancel);
        QVERIFY(!req.allowMakeDirectory);
        QCOMPARE(dialogs_.count("message"), 0);

        QVERIFY(FontWindowShown());
        QCOMPARE(Labels(), (std::vector<std::string>{"437", "850", "852", "853", "857", "858"}));
        QCOMPARE(List()->currentRow(), 0);
        int value = -1;
        GetCtrlVal(fp, FONT_LIST, &value);
        QCOMPARE(value, int(headers[0]));
        ExpectCanvasShows(file, headers[0], 256);

        // Selecting another entry redraws at once.
        List()->setCurrentRow(4);
        ExpectCanvasShows(file, headers[4], 256);

        if (qEnvironmentVariableIsSet("TARNELL_SCREENSHOTS")) {
            List()->setCurrentRow(0);
            rte::PanelWidget(fp)->grab().save(qEnvironmentVariable("TARNELL_SCREENSHOTS") + "/font_window_437.png");
            List()->setCurrentRow(4);
        }

        // OK copies the entry selected now (857), hides the window, and says so.
        const std::vector<uint8_t> before(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        QVERIFY(!FontWindowShown());
        QCOMPARE(dialogs_.lastMessage()->title, std::string(""));
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QVERIFY(Block(buff.data(), fixtures::kFontBlock) == CodePageAreas(file, headers[4]));
        // The alternate tables behind the block are blanked; nothing else in the image moved.
        for (int i = fixtures::kFontBlock + 9728; i < fixtures::kFontBlock + 9728 + 5 * 15 + 1 + 4 * 17; ++i)
            QCOMPARE(int(buff[i]), 0);
        for (int i = 0; i < kImageBufSize; ++i)
            if (i < fixtures::kFontBlock || i >= fixtures::kFontBlock + 9728 + 5 * 15 + 1 + 4 * 17)
                QCOMPARE(buff[i], before[i]);

        // The save writes the replaced fonts with the checksum fixed.
        dialogs_.shown.clear();
        const std::string out = dir_->file("saved.rom");
        dialogs_.files.push_back(out);
        Click(mp, MAIN_SAVE);
        QCOMPARE(dialogs_.count("file"), 1);
        QCOMPARE(dialogs_.shown.back().request.title, std::string("Save BIOS file"));
        const std::vector<uint8_t> saved = ReadBytes(out);
        QCOMPARE(int(saved.size()), bufsize);
        QVERIFY(Block(saved.data(), fixtures::kFontBlock) == CodePageAreas(file, headers[4]));
        unsigned sum = 0;
        for (uint8_t b : saved) sum += b;
        QCOMPARE(sum & 0xFF, 0u);
    }

    void nonLatinCodePagePreview() {
        StartWith(ImageBuilder::GeForce3());
        const std::vector<uint8_t> file = ReadBytes(Cpi("EGA3.CPI"));
        const std::vector<size_t> headers = Headers(file);
        Choose(Cpi("EGA3.CPI"));
        QCOMPARE(Labels(), (std::vector<std::string>{"771", "772", "808", "855", "866", "872"}));
        List()->setCurrentRow(4);  // 866, Cyrillic
        ExpectCanvasShows(file, headers[4], 256);
        if (qEnvironmentVariableIsSet("TARNELL_SCREENSHOTS"))
            rte::PanelWidget(fp)->grab().save(qEnvironmentVariable("TARNELL_SCREENSHOTS") + "/font_window_866.png");
        Click(fp, FONT_CANCEL);
        QVERIFY(!FontWindowShown());
        QCOMPARE(dialogs_.count("message"), 0);
        QCOMPARE(List()->count(), 6);  // Cancel keeps the entries
    }

    void rejectedFilesLeaveTheAcceptedOneInPlace() {
        StartWith(ImageBuilder::GeForce2());
        const std::vector<uint8_t> file = ReadBytes(Cpi("EGA.CPI"));
        const std::vector<size_t> headers = Headers(file);
        Choose(Cpi("EGA.CPI"));
        List()->setCurrentRow(1);
        const std::vector<uint8_t> fntBefore(fntbuff.begin(), fntbuff.end());

        // Too short (9,727 bytes, whatever they hold, and two real files), the wrong
        // signature, a cancelled dialog, a file that cannot be opened: nothing changes;
        // the short files, the signature and the folder say why.
        TempDir d;
        std::vector<uint8_t> shortFile = CpiBuilder().codePage(437).bytes();
        shortFile.resize(9727);
        WriteBytes(d.file("short.cpi"), shortFile);
        std::vector<uint8_t> variant = CpiBuilder().codePage(437).codePage(850).bytes();
        variant[0] = 0x7F;
        WriteBytes(d.file("variant.cpi"), variant);
        struct Case {
            std::string path;
            std::string message;  // empty: none
        };
        const std::string tooShort = "The file is too short to hold a code page's three fonts: ";
        const std::vector<Case> cases = {
            {d.file("short.cpi"), tooShort + "9727 bytes, at least 9,728 are needed!"},
            {Cpi("4201.CPI"), tooShort},
            {Cpi("claviseg.cpi"), tooShort},
            {d.file("variant.cpi"), "Unknown format of CPI file!"},
            {"", ""},
            {d.file("missing.cpi"), ""},
            {d.path(), "The file cannot be opened: " + d.path() + ": is a folder."},
        };
        for (const Case& c : cases) {
            dialogs_.shown.clear();
            Choose(c.path);
            QCOMPARE(dialogs_.count("message"), c.message.empty() ? 0 : 1);
            if (!c.message.empty()) {
                QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
                QVERIFY2(dialogs_.lastMessage()->text.rfind(c.message, 0) == 0, dialogs_.lastMessage()->text.c_str());
            }
            QVERIFY(FontWindowShown());
            QCOMPARE(List()->count(), 6);
            QCOMPARE(List()->currentRow(), 1);
            QVERIFY(std::equal(fntBefore.begin(), fntBefore.end(), fntbuff.begin()));
            ExpectCanvasShows(file, headers[1], 256);
        }
        // The entry still copies the file it came from.
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QVERIFY(Block(buff.data(), fixtures::kFontBlock) == CodePageAreas(file, headers[1]));
    }

    void aFileThatListsNothingEmptiesTheList() {
        StartWith(ImageBuilder::GeForce2());
        Choose(Cpi("EGA.CPI"));
        QCOMPARE(List()->count(), 6);
        // Right first bytes, 10,000 bytes or more, printer entries only.
        TempDir d;
        WriteBytes(d.file("printer.cpi"),
                   CpiBuilder().codePage(437, {}, "4201").codePage(850, {}, "4208").padTo(30000).bytes());
        dialogs_.shown.clear();
        Choose(d.file("printer.cpi"));
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Unknown format of CPI file!"));
        QCOMPARE(List()->count(), 0);
        QVERIFY(CanvasBlank());
        QVERIFY(FontWindowShown());  // it was shown already; it is not shown anew

        // OK with an empty list changes nothing in the image and says why.
        const std::vector<uint8_t> before(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text, std::string(kNoCodePage));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
        QVERIFY(!FontWindowShown());

        // With the window hidden, a file listing nothing does not show it.
        Choose(d.file("printer.cpi"));
        QVERIFY(!FontWindowShown());
    }

    void okWithoutADecodedImage() {
        // The last decode failed: a supported image was in place when the window opened,
        // then an unsupported one replaced it (here: its device id changed and decoded again).
        StartWith(ImageBuilder::GeForce2());
        Choose(Cpi("EGA.CPI"));
        buff[fixtures::kPciData + 6] = 0x00;
        buff[fixtures::kPciData + 7] = 0x04;
        QCOMPARE(GetBIOSinfo(), 1);
        std::vector<uint8_t> before(buff.begin(), buff.end());
        dialogs_.shown.clear();
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text, std::string(kNoImage));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));

        // No image ever decoded: the card's image at start-up was not supported.
        dir_ = std::make_unique<TempDir>();
        QVERIFY(ImageBuilder::GeForce2().device(0x0400).fontBlock().writeFile(dir_->file("card.rom")));
        QVERIFY2(program_.start({.cardImage = dir_->file("card.rom"), .show = false}), program_.why());
        QCOMPARE(LastDecodeResult, 1);
        before.assign(buff.begin(), buff.end());
        dialogs_.shown.clear();
        fp_OK(fp, FONT_OK, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(dialogs_.lastMessage()->text, std::string(kNoImage));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
    }

    void okWorksOnTheImageInPlaceWhenItRuns() {
        // The window stays open while the open command replaces the image; OK then works on
        // the image opened.
        StartWith(ImageBuilder::GeForce2());
        const std::vector<uint8_t> file = ReadBytes(Cpi("EGA.CPI"));
        const std::vector<size_t> headers = Headers(file);
        Choose(Cpi("EGA.CPI"));
        List()->setCurrentRow(2);
        ImageBuilder other(96);
        other.device(0x0201).fontBlock(0x4000).fixChecksum();
        QVERIFY(other.writeFile(dir_->file("other.rom")));
        dialogs_.files.push_back(dir_->file("other.rom"));
        Click(mp, MAIN_OPEN);
        QCOMPARE(LastDecodeResult, 0);
        QCOMPARE(bufsize, 96 * 512);
        QVERIFY(FontWindowShown());
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QVERIFY(Block(buff.data(), 0x4000) == CodePageAreas(file, headers[2]));
    }

    void okWithoutAFontBlock() {
        ImageBuilder img = ImageBuilder::GeForce2();
        for (int i = 0; i < 9728; ++i) img.put8(fixtures::kFontBlock + i, 0x00);
        img.fixChecksum();
        StartWith(img);
        Choose(Cpi("EGA.CPI"));
        const std::vector<uint8_t> before(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        QVERIFY(!FontWindowShown());
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Can't find font pointer in BIOS image!"));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
    }

    void aNineRowFirstFontCopiesNothing() {
        StartWith(ImageBuilder::GeForce256());
        TempDir d;
        WriteBytes(d.file("nine.cpi"), CpiBuilder().codePage(437, CpiBuilder::Fonts({9, 16, 14, 8})).padTo(20000).bytes());
        Choose(d.file("nine.cpi"));
        QCOMPARE(Labels(), std::vector<std::string>{"437"});
        const std::vector<uint8_t> before(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        // Nothing was copied, and the message says so and why; the image, alternate tables
        // included, is as it was.
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("No font was copied: the code page's first font has 9 rows; only fonts of 8, 14 and 16 "
                             "rows fit the image. The image is unchanged."));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
    }

    void okAfterARejectedImageRefuses() {
        // Whatever rejected the image opened last, OK refuses with one message and leaves the
        // bytes the open command read as they are.
        struct Case {
            const char* what;
            std::vector<uint8_t> bytes;
        };
        std::vector<uint8_t> noSignature = ImageBuilder::GeForce2().bytes();
        noSignature[1] = 0x00;
        const std::vector<Case> cases = {
            {"signature", noSignature},
            {"device id", ImageBuilder::GeForce2().device(0x0400).bytes()},
        };
        for (const Case& c : cases) {
            StartWith(ImageBuilder::GeForce2());
            Choose(Cpi("EGA.CPI"));
            QVERIFY(FontWindowShown());
            WriteBytes(dir_->file("rejected.rom"), c.bytes);
            dialogs_.files.push_back(dir_->file("rejected.rom"));
            Click(mp, MAIN_OPEN);
            QVERIFY2(dialogs_.lastMessage()->text == "I think, this isn't GeForce BIOS", c.what);
            const std::vector<uint8_t> before(buff.begin(), buff.end());
            dialogs_.shown.clear();
            Click(fp, FONT_OK);
            QCOMPARE(dialogs_.count("message"), 1);
            QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
            QCOMPARE(dialogs_.lastMessage()->text, std::string(kNoImage));
            QVERIFY2(std::equal(before.begin(), before.end(), buff.begin()), c.what);
        }
    }

    void okSaysWhichFontsWereCopied() {
        // A code page whose last font (14 rows) the end of the file cuts off: the other two
        // are copied, the 14-row font not at all.
        StartWith(ImageBuilder::GeForce2());
        TempDir d;
        CpiBuilder cut;
        cut.codePage(437, CpiBuilder::Fonts({8, 16, 14}));
        const std::vector<uint8_t> whole = cut.bytes();
        cut.resize(cut.size() - 25);
        WriteBytes(d.file("cut.cpi"), cut.bytes());
        Choose(d.file("cut.cpi"));
        QCOMPARE(Labels(), std::vector<std::string>{"437"});
        std::vector<uint8_t> before(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->title, std::string(""));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("Font replaced!\nCopied: 8 and 16 rows. Not copied: the code page's next font (14 rows) is "
                             "cut off by the end of the file."));
        const std::vector<uint8_t> areas = CodePageAreas(whole, static_cast<size_t>(cut.lastHeader()));
        const std::vector<uint8_t> block = Block(buff.data(), fixtures::kFontBlock);
        QVERIFY(std::equal(areas.begin(), areas.begin() + 2048, block.begin()));
        QVERIFY(std::equal(areas.begin() + 5632, areas.end(), block.begin() + 5632));
        QVERIFY(std::equal(before.begin() + fixtures::kFontBlock + 2048, before.begin() + fixtures::kFontBlock + 5632,
                           buff.begin() + fixtures::kFontBlock + 2048));

        // An alternate table without its 0 end within 255 entries: the fonts are copied, both
        // tables stay as they were, and the message says so.
        ImageBuilder unended = ImageBuilder::GeForce2();
        const int q = fixtures::kFontBlock + 9728;
        for (int k = 3; k <= 255; ++k) unended.put8(q + 15 * k, 0x41);
        StartWith(unended.fixChecksum());
        Choose(Cpi("EGA.CPI"));
        before.assign(buff.begin(), buff.end());
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->title, std::string(""));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("Font replaced!\nThe alternate 9-pixel tables were left as they were: the 14-row table "
                             "has no 0 end within 255 entries."));
        const std::vector<uint8_t> file = ReadBytes(Cpi("EGA.CPI"));
        QVERIFY(Block(buff.data(), fixtures::kFontBlock) == CodePageAreas(file, Headers(file)[0]));
        QVERIFY(std::equal(before.begin() + q, before.end(), buff.begin() + q));
    }

    void onlyTheFirst100000BytesAreSearched() {
        StartWith(ImageBuilder::GeForce2());
        // Twelve code pages, device names at 33 + 9,780k. The scan of the first 100,000 bytes
        // stops at 90,272 and lists ten; a scan of all 120,000 bytes would list twelve.
        CpiBuilder b;
        for (uint16_t cp : {437, 850, 852, 853, 857, 858, 860, 861, 862, 863, 864, 865}) b.codePage(cp);
        b.padTo(120000);
        TempDir d;
        WriteBytes(d.file("big.cpi"), b.bytes());
        Choose(d.file("big.cpi"));
        QCOMPARE(Labels(), (std::vector<std::string>{"437", "850", "852", "853", "857", "858", "860", "861", "862",
                                                     "863"}));
        QCOMPARE(fntcount, 100000);
    }

    void theDefaultFileSpecificationWhereItExists() {
        StartWith(ImageBuilder::GeForce2());
        TempDir d;
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(d.path())));
        std::filesystem::create_directories("C:/WINDOWS/COMMAND");
        WriteBytes("C:/WINDOWS/COMMAND/Ega3.cpi", ReadBytes(Cpi("EGA3.CPI")));
        dialogs_.files.push_back("");  // cancelled
        Click(mp, MAIN_FONT);
        QDir::setCurrent(old);
        QCOMPARE(dialogs_.count("file"), 1);
        QCOMPARE(dialogs_.shown.back().request.fileSpec, std::string("C:\\WINDOWS\\COMMAND\\Ega3.cpi"));
        QVERIFY(!FontWindowShown());
    }

    void otherEventsDoNothing() {
        StartWith(ImageBuilder::GeForce2());
        const std::vector<uint8_t> before(buff.begin(), buff.end());
        ChangeFntDlg(mp, MAIN_FONT, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QCOMPARE(dialogs_.count("file"), 0);
        Choose(Cpi("EGA.CPI"));
        fp_OK(fp, FONT_OK, EVENT_VAL_CHANGED, nullptr, 0, 0);
        fp_Cancel(fp, FONT_CANCEL, EVENT_LOST_FOCUS, nullptr, 0, 0);
        QVERIFY(FontWindowShown());
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
        QCOMPARE(dialogs_.count("message"), 0);
    }

    void consoleFontFamilyMappedTo866() {
        const std::string cyr = "/usr/share/consolefonts/CyrSlav-VGA16.psf.gz";
        QVERIFY2(std::filesystem::exists(cyr), "scripts/setup installs console-setup-linux");
        StartWith(ImageBuilder::GeForce2());
        const Image before = image;
        Choose(cyr);
        // The dialog offered console fonts as a further type, in the folder that holds them.
        const rte::FileRequest& req = dialogs_.shown.front().request;
        QCOMPARE(req.typeList, std::string("*.cpi"));
        QVERIFY(!req.moreFilters.empty());
        QCOMPARE(req.moreFilters[0].patterns, std::string("*.psf;*.psf.gz;*.psfu;*.psfu.gz"));
        QCOMPARE(req.moreFilters[0].folder, std::string("/usr/share/consolefonts"));
        QCOMPARE(dialogs_.count("message"), 0);
        QVERIFY(FontWindowShown());
        // Every code page it serves, with its coverage, the best first.
        const font::PsfFont f16 = font::ReadPsfFile(cyr).font;
        const std::vector<font::CodePageCoverage> cov = font::CoverageByCodePage(f16);
        QCOMPARE(List()->count(), static_cast<int>(cov.size()));
        QCOMPARE(List()->item(0)->text().toStdString(), font::CoverageLabel(cov[0]));
        QCOMPARE(List()->item(0)->text(), QString::fromUtf8("855 \u2014 Cyrillic I, 230 of 256"));
        int row866 = -1;
        for (int i = 0; i < List()->count(); ++i)
            if (List()->item(i)->text().startsWith(QString::fromUtf8("866 \u2014 Cyrillic Russian, "))) row866 = i;
        QVERIFY(row866 > 0);
        List()->setCurrentRow(row866);
        const font::CodePageChars& cp = *font::CodePageCharacters(866);
        QCOMPARE(HeightRing()->currentData().toInt(), 16);
        QCOMPARE(CanvasShowsFont(FONT_CANVAS, font::ArrangedFont(f16, cp).data(), 16), QString());
        QCOMPARE(CanvasShowsFont(FONT_IMAGE_CANVAS, font::ImageFont(image, 16), 16), QString());
        QCOMPARE(ImageNote(), std::string("This image's font, 16 rows"));
        // The height selector switches both previews: the sibling of 8 rows and the image's 8 rows.
        ChooseHeight(8);
        const font::PsfFont f8 = font::ReadPsfFile("/usr/share/consolefonts/CyrSlav-VGA8.psf.gz").font;
        QCOMPARE(CanvasShowsFont(FONT_CANVAS, font::ArrangedFont(f8, cp).data(), 8), QString());
        QCOMPARE(CanvasShowsFont(FONT_IMAGE_CANVAS, font::ImageFont(image, 8), 8), QString());
        QCOMPARE(ImageNote(), std::string("This image's font, 8 rows"));
        // OK writes all three heights; the message says what was replaced and kept.
        Click(fp, FONT_OK);
        QVERIFY(!FontWindowShown());
        const std::string text = dialogs_.lastMessage()->text;
        QVERIFY2(text.rfind("Font replaced!", 0) == 0, text.c_str());
        QVERIFY2(text.find("8 rows from CyrSlav-VGA8.psf.gz") != std::string::npos, text.c_str());
        QVERIFY2(text.find("14 rows from CyrSlav-VGA14.psf.gz") != std::string::npos, text.c_str());
        QVERIFY2(text.find("16 rows from CyrSlav-VGA16.psf.gz") != std::string::npos, text.c_str());
        Image want = before;
        const font::PsfFont f14 = font::ReadPsfFile("/usr/share/consolefonts/CyrSlav-VGA14.psf.gz").font;
        const font::FamilyResult r = font::ReplaceFromConsoleFonts(want, {&f16, &f14, &f8}, cp);
        QVERIFY2(text.find(std::to_string(r.kept_total()) + " codes kept the image's glyph") != std::string::npos,
                 text.c_str());
        QVERIFY(want.buff == image.buff);
        QVERIFY(image.buff != before.buff);
        // The status bar says it in a line: the heights, the code page, the files.
        QCOMPARE(StatusText(), std::string("Fonts replaced in the image (not saved yet): the 8-, 14- and 16-row fonts "
                                           "of code page 866 from CyrSlav-VGA8.psf.gz, CyrSlav-VGA14.psf.gz and "
                                           "CyrSlav-VGA16.psf.gz"));
    }

    void consoleFontOfOneHeightAndRefusals() {
        StartWith(ImageBuilder::GeForce2());
        TempDir d;
        fixtures::PsfBuilder b(2, 14, 256, 8, 6);
        QVERIFY(b.writeFile(d.file("Mine14.psf.gz"), true));
        QVERIFY(fixtures::PsfBuilder(2, 16, 256, 9).writeFile(d.file("Wide16.psf")));
        const Image before = image;
        Choose(d.file("Mine14.psf.gz"));
        QVERIFY(FontWindowShown());
        QCOMPARE(List()->item(0)->text(), QString::fromUtf8("437 \u2014 United States, 255 of 256"));
        QCOMPARE(HeightRing()->currentData().toInt(), 14);
        // No file of 16 rows: the preview stays on the 14 rows the family has.
        HeightRing()->setFocus();
        QTest::keyClick(HeightRing(), Qt::Key_Up);
        QCOMPARE(HeightRing()->currentData().toInt(), 14);
        QCOMPARE(ImageNote(), std::string("This image's font, 14 rows"));
        Click(fp, FONT_OK);
        const std::string text = dialogs_.lastMessage()->text;
        QVERIFY2(text.find("No file gave the fonts of 8, 16 rows: they stay as the image had them.") != std::string::npos,
                 text.c_str());
        QVERIFY2(text.find("1 codes kept the image's glyph") != std::string::npos, text.c_str());
        QCOMPARE(StatusText(),
                 std::string("Fonts replaced in the image (not saved yet): the 14-row font of code page 437 from Mine14.psf.gz"));
        const int F = kFontBlockAt();
        QVERIFY(std::equal(image.buff.begin() + F, image.buff.begin() + F + 2048, before.buff.begin() + F));
        QVERIFY(std::equal(image.buff.begin() + F + 2048 + 14, image.buff.begin() + F + 2048 + 3584, b.glyph(1)));
        QCOMPARE(image.buff[F + 0x2600], uint8_t(0));  // the alternate tables blanked for the 14 rows
        // A font of another size is refused with its size; the window stays hidden.
        const auto buffNow = image.buff;
        Choose(d.file("Wide16.psf"));
        QVERIFY(!FontWindowShown());
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QVERIFY2(dialogs_.lastMessage()->text.find("a font of 9 x 16 pixels") != std::string::npos,
                 dialogs_.lastMessage()->text.c_str());
        QVERIFY(image.buff == buffNow);
    }

    void cpiLabelsNamesAndHeightSelector() {
        StartWith(ImageBuilder::GeForce2());
        TempDir d;
        CpiBuilder c;
        c.codePage(30033, CpiBuilder::Fonts({8, 14, 16}, 3)).codePage(866, CpiBuilder::Fonts({8, 14, 16}, 5));
        QVERIFY(c.writeFile(d.file("two.cpi")));
        Choose(d.file("two.cpi"));
        QVERIFY(FontWindowShown());
        QCOMPARE(List()->item(0)->text(), QString("30033"));  // no known name: the bare number
        QCOMPARE(List()->item(1)->text(), QString::fromUtf8("866 \u2014 Cyrillic Russian"));
        // The first font (8 rows) is previewed, and the image's font of 8 rows beside it.
        QCOMPARE(HeightRing()->currentData().toInt(), 8);
        QCOMPARE(CanvasShowsFont(FONT_IMAGE_CANVAS, font::ImageFont(image, 8), 8), QString());
        const std::vector<uint8_t> bytes = c.bytes();
        const std::vector<font::ScreenFont> fonts =
            font::StoredFonts(bytes.data(), static_cast<int>(bytes.size()), Headers(bytes)[0]);
        ChooseHeight(14);
        QCOMPARE(CanvasShowsFont(FONT_CANVAS, bytes.data() + fonts[1].glyphs(), 14), QString());
        QCOMPARE(CanvasShowsFont(FONT_IMAGE_CANVAS, font::ImageFont(image, 14), 14), QString());
        // Another code page: its first font again, and both previews at that height.
        List()->setCurrentRow(1);
        QCOMPARE(HeightRing()->currentData().toInt(), 8);
        ExpectCanvasShows(bytes, Headers(bytes)[1], 256);
    }

    // The dialog opens in the shipped code page files until a file is chosen elsewhere, then
    // in that file's folder while it is there; a folder that is gone falls back a step.
    void theDialogStartsInTheShippedFontsThenWhereTheLastFileWasChosen() {
        StartWith(ImageBuilder::GeForce2());
        TempDir shipped, other;
        std::filesystem::create_directories(other.file("fonts"));
        const std::string chosen = other.file("fonts/ega3.cpi");
        WriteBytes(chosen, ReadBytes(Cpi("EGA3.CPI")));
        const auto startFolder = [&] {
            dialogs_.files.push_back("");  // cancelled
            Click(mp, MAIN_FONT);
            return dialogs_.shown.back().request.directory;
        };
        qputenv("TARNELL_CPI_DIR", QByteArray::fromStdString(shipped.path()));
        QCOMPARE(startFolder(), shipped.path());
        Choose(chosen);
        QVERIFY(FontWindowShown());
        QCOMPARE(startFolder(), other.file("fonts"));
        QCOMPARE(startFolder(), other.file("fonts"));  // a cancelled dialog changes nothing
        std::filesystem::remove_all(other.file("fonts"));
        QCOMPARE(startFolder(), shipped.path());
        // No shipped folder either: the current folder.
        qputenv("TARNELL_CPI_DIR", QByteArray::fromStdString(shipped.file("gone")));
        QCOMPARE(startFolder(), std::string(""));
        QCOMPARE(dialogs_.shown.back().request.fileSpec, std::string("*.cpi"));
        qunsetenv("TARNELL_CPI_DIR");
    }
};

QTEST_MAIN(FontWindowTest)
#include "font_window_test.moc"
