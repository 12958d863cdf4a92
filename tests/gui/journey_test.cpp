// Journeys a user makes through the whole program, over the real panel file and
// widgets: start on the card, open and edit an image, replace its fonts, save and
// reopen; drop a file on the window; leave with pending edits.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "app/window_title.h"
#include "font/cpi.h"
#include "font/screen_font.h"
#include "hw/physmem.h"
#include "hw/ports.h"
#include "hw/simcard.h"
#include "image/decode.h"
#include "image/identify.h"
#include "base/files.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;

namespace {

using tarnell::fixtures::Ctrl;
using tarnell::fixtures::TypeInto;

// QAbstractButton::click() does nothing on a disabled button, so a dimmed command shows up only
// through the checks that follow the click.
void Click(int panel, int id) { Ctrl<QAbstractButton>(panel, id)->click(); }

// The image a file holds, decoded as the program decodes it.
Decoded DecodeFile(const std::string& path, Image* img) {
    *img = Image{};
    const auto bytes = ReadBytes(path);
    // Copies at most the size of the image buffer: a longer file is cut off, and after a shorter
    // one the rest of the buffer keeps what Image{} put there.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), img->buff.size()), img->buff.begin());
    Decoded d;
    DecodeImage(*img, d);
    return d;
}

const std::string kCpi = tarnell::fixtures::RealCpi("EGA.CPI");

// Counts the direct entries of the directory, without descending; a subdirectory counts as one.
size_t FilesIn(const std::string& dir) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
}

}  // namespace

// One Program is started in initTestCase and shared by the slots, which Qt Test runs in the order
// they are declared. The open image, the globals and the recorded dialogs therefore carry over
// from slot to slot. Each slot that opens or saves queues its own file answers first, and those
// that count or look for dialogs clear the record beforehand. The title check has to stay ahead of
// the slots that open image files.
class JourneyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The variable has to be in the environment before the program starts, and the card image
        // must be on disk by then, so the start comes last.
        qputenv("TARNELL_SIMULATE", QByteArray::fromStdString(card_.file("card.rom")));
        QVERIFY(ImageBuilder::GeForce2().writeFile(card_.file("card.rom")));
        QVERIFY2(program_.start({.cardImage = card_.file("card.rom"), .ports = true}), program_.why());
    }

    void titleSaysTheCardIsSimulated() {
        QVERIFY(program_.title().toStdString().find("video BIOS of the running card") != std::string::npos);
        QVERIFY(rte::PanelWidget(mp)->windowTitle().contains("simulated card"));
    }

    void openEditSaveAndReopen() {
        TempDir d;
        const std::string in = d.file("gf2.rom"), out = d.file("edited.rom");
        QVERIFY(ImageBuilder::GeForce2(false).writeFile(in));
        // The scripted answer for the file dialog. It must be in place before the click, because
        // click() runs the button's handler before it returns.
        dialogs_.files = {in};
        Click(mp, MAIN_OPEN);
        QVERIFY(rte::PanelWidget(mp)->windowTitle().contains("gf2.rom"));

        // One field of every kind, as a user edits it.
        TypeInto(Ctrl<QDoubleSpinBox>(mp, CoreClkCtl[3]), "250.5");
        TypeInto(Ctrl<QDoubleSpinBox>(mp, MemClkCtl[15]), "183.25");
        // The field reads hexadecimal: the digits typed here are expected in the file as 0xABCD,
        // and likewise "1234" as 0x1234 for the first ID.
        TypeInto(Ctrl<QSpinBox>(mp, MemTypeCtl[7]), "ABCD");
        TypeInto(Ctrl<QSpinBox>(mp, MAIN_ID1), "1234");
        TypeInto(Ctrl<QSpinBox>(mp, MAIN_DEVICE_ID), "0151");
        Ctrl<QCheckBox>(mp, MAIN_IMAGE_FLAG)->click();
        auto* selector = Ctrl<QComboBox>(mp, MAIN_MEM_SELECTOR);
        // Picks the entry by the value attached to it, not by its position or caption. In the
        // saved file this choice must show as both bits of 0x0C00 set.
        selector->setCurrentIndex(selector->findData(0));
        auto* box = Ctrl<QPlainTextEdit>(mp, MAIN_INFO1);
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, "Q");  // "KLMNOP" becomes "KLMNOPQ": 23 bytes, beyond the 22 of area 1
        QCOMPARE(Info1changed, 1);
        // Leaving the box: the too-long text is refused under "Get back!".
        dialogs_.shown.clear();
        // Moving the focus is what triggers the length check; typing alone only marked the text as
        // changed.
        Ctrl<QSpinBox>(mp, MAIN_ID2)->setFocus(Qt::TabFocusReason);
        QCOMPARE(LOSTED, 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("Get back!"));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("Length of info strings in first area exceed maximum by 1 chars!\n"));
        // Two backspaces take "KLMNOPQ" back to "KLMNO"; the Z then makes six letters, as many as
        // at the start.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, "Z");  // "KLMNOZ": fits again

        dialogs_.files = {out};
        Click(mp, MAIN_SAVE);
        QVERIFY(std::filesystem::exists(out));
        Image img;
        const Decoded dec = DecodeFile(out, &img);
        QCOMPARE(dec.result, 0);
        // The save must have corrected the checksum after the edits: all bytes of the image add up
        // to 0 modulo 256.
        QCOMPARE(ByteSum(img), uint8_t{0});
        QCOMPARE(dec.ident.fields.id1, uint16_t{0x1234});
        QCOMPARE(dec.ident.fields.device_id, uint16_t{0x0151});
        const ConstByteView b = img.bytes();
        QCOMPARE(b.u8(0x48) & 1, 1);
        QCOMPARE(b.u32(img.bmp_GenInitTblPTR + 0x12) & 0x0C00u, 0x0C00u);
        // Clocks are stored as 16-bit words in hundredths, two bytes per group: 250.5 becomes
        // 25050 at offset 6 for group 3, and 183.25 becomes 18325 at offset 30 for group 15.
        QCOMPARE(int(b.u16(img.COREptr + 2 * 3)), 25050);
        QCOMPARE(int(b.u16(img.MEMptr + 2 * 15)), 18325);
        QCOMPARE(int(b.u16(img.bmp_MemInitTblPTR[7])), 0xABCD);
        // The area's position is read from the word at 0x90. The length is given outright because
        // the text holds zero bytes: 10 letters, CR, LF and 0, then 6 letters, CR, LF and 0, makes
        // 22.
        const std::string area1(reinterpret_cast<const char*>(&img.buff[b.u16(0x90)]), 22);
        QCOMPARE(area1, std::string("ABCDEFGHIJ\r\n\0KLMNOZ\r\n\0", 22));
    }

    void replaceTheFontAndSave() {
        TempDir d;
        const std::string in = d.file("gf3.rom"), out = d.file("font.rom");
        QVERIFY(ImageBuilder::GeForce3().writeFile(in));
        dialogs_.files = {in};
        Click(mp, MAIN_OPEN);
        dialogs_.files = {kCpi};
        Click(mp, MAIN_FONT);
        QVERIFY(rte::PanelWidget(fp)->isVisible());
        auto* list = Ctrl<QListWidget>(fp, FONT_LIST);
        QCOMPARE(list->count(), 6);
        list->setCurrentRow(1);  // code page 850: the preview follows at once
        QCOMPARE(list->currentItem()->text(), QString::fromUtf8("850 \u2014 Multilingual Latin I"));
        // Taken while the font window is still open, since OK hides it.
        const QImage preview = rte::CanvasImage(fp, FONT_CANVAS);
        Click(fp, FONT_OK);
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QVERIFY(!rte::PanelWidget(fp)->isVisible());
        dialogs_.files = {out};
        Click(mp, MAIN_SAVE);

        // The saved font block holds code page 850's fonts from the file.
        std::vector<uint8_t> cpi;
        QVERIFY(ReadFileBytes(kCpi, font::kCpiMaxRead, &cpi, nullptr));
        const font::CpiScan scan = font::ScanCpi(cpi.data(), static_cast<int>(cpi.size()));
        // Row 1 of the list and entry 1 of the scan are the same code page; its header offset is
        // where the walk over the fonts begins.
        const int64_t h = scan.entries.at(1).header;
        const std::vector<uint8_t> saved = ReadBytes(out);
        const int F = fixtures::kFontBlock;
        int64_t at = h;
        for (int round = 0; round < 3; ++round) {
            const font::ScreenFont f = font::ReadScreenFont(cpi.data(), static_cast<int>(cpi.size()), at);
            int offset = 0, size = 0;
            // Maps the font's height to its place and size within the image's font block; a height
            // without an area fails the test here.
            QVERIFY(font::FontAreaFor(f.height, &offset, &size));
            QVERIFY(std::equal(cpi.begin() + f.glyphs(), cpi.begin() + f.glyphs() + size, saved.begin() + F + offset));
            // The fonts lie one after another, so the next one's header starts right behind this
            // one's glyphs.
            at = f.glyphs() + f.glyph_bytes();
        }
        QVERIFY(!preview.isNull());
    }

    void theFontWindowStaysOpenWhileAnotherImageIsOpened() {
        TempDir d;
        const std::string a = d.file("a.rom"), b = d.file("b.rom"), out = d.file("b-font.rom");
        QVERIFY(ImageBuilder::GeForce256().writeFile(a));
        QVERIFY(ImageBuilder(64).device(0x0150).fontBlock(0x3000).writeFile(b));  // its font block elsewhere
        dialogs_.files = {a};
        Click(mp, MAIN_OPEN);
        dialogs_.files = {kCpi};
        Click(mp, MAIN_FONT);
        QVERIFY(rte::PanelWidget(fp)->isVisible());
        dialogs_.files = {b};
        Click(mp, MAIN_OPEN);
        QVERIFY(rte::PanelWidget(fp)->isVisible());
        // No font file is chosen again after b was opened: OK has to use the one already loaded,
        // but write to the image that is open now.
        Click(fp, FONT_OK);
        dialogs_.files = {out};
        Click(mp, MAIN_SAVE);
        const std::vector<uint8_t> saved = ReadBytes(out);
        const std::vector<uint8_t> original = ReadBytes(b);
        // The copy went into b's font block; where a had its block, b's bytes stayed.
        QVERIFY(!std::equal(saved.begin() + 0x3000, saved.begin() + 0x3000 + 2048, original.begin() + 0x3000));
        QVERIFY(std::equal(saved.begin() + 0x2000, saved.begin() + 0x3000, original.begin() + 0x2000));
    }

    void eventsOtherThanCommitChangeNothing() {
        dialogs_.shown.clear();
        const auto before = buff;
        for (int ev : {int{EVENT_VAL_CHANGED}, int{EVENT_LOST_FOCUS}, 3}) {
            // The handlers are called directly, since a click on the widget could not deliver
            // these event codes.
            OpenBiosFile(mp, MAIN_OPEN, ev, nullptr, 0, 0);
            SaveBiosFile(mp, MAIN_SAVE, ev, nullptr, 0, 0);
            GetRAMbios(mp, MAIN_REREAD, ev, nullptr, 0, 0);
            LoadInitBIOS(mp, MAIN_LOAD_INIT, ev, nullptr, 0, 0);
            ChangeFntDlg(mp, MAIN_FONT, ev, nullptr, 0, 0);
            SyncWith1st(mp, MAIN_SYNC, ev, nullptr, 0, 0);
            SetNewClocks(mp, MAIN_SET_CLOCKS, ev, nullptr, 0, 0);
            Help(mp, MAIN_HELP, ev, nullptr, 0, 0);
            fp_OK(fp, FONT_OK, ev, nullptr, 0, 0);
        }
        QVERIFY(dialogs_.shown.empty());
        QVERIFY(buff == before);
    }

    void droppingAnImageOnTheWindowOpensIt() {
        TempDir d;
        // The upper-case extension checks that case does not matter. The .txt file holds a valid
        // image too, so only its name can be the reason for ignoring it.
        const std::string rom = d.file("dropped.ROM"), txt = d.file("notes.txt");
        QVERIFY(ImageBuilder::GeForce3().idWords(0x7777, 1).writeFile(rom));
        QVERIFY(ImageBuilder::GeForce256().idWords(0x5555, 1).writeFile(txt));
        auto drop = [](const std::string& path) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            QWidget* w = rte::PanelWidget(mp);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &enter);
            QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // sendEvent returns only once the event is handled, so the MIME data on the stack
            // outlives both events that point to it.
            QCoreApplication::sendEvent(w, &dropEvent);
        };
        drop(rom);
        int id1 = 0;
        GetCtrlVal(mp, MAIN_ID1, &id1);
        QCOMPARE(id1, 0x7777);
        QCOMPARE(std::string(filename), rom);
        QVERIFY(rte::PanelWidget(mp)->windowTitle().contains("dropped.ROM"));
        drop(txt);  // not an image file name: ignored
        // Had the second drop been opened, the field would now read 0x5555.
        GetCtrlVal(mp, MAIN_ID1, &id1);
        QCOMPARE(id1, 0x7777);
    }

    void exitWithPendingEditsWritesNothing() {
        TempDir d;
        const std::string rom = d.file("keep.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
        const auto original = ReadBytes(rom);
        dialogs_.files = {rom};
        Click(mp, MAIN_OPEN);
        TypeInto(Ctrl<QDoubleSpinBox>(mp, CoreClkCtl[0]), "300");
        dialogs_.shown.clear();
        dialogs_.choiceAnswers = {1};  // Discard
        // RunUserInterface blocks in the event loop, so the click on Exit is queued beforehand and
        // runs once the loop turns.
        QTimer::singleShot(0, [] { Click(mp, MAIN_EXIT); });
        QCOMPARE(RunUserInterface(), 0);
        QCOMPARE(dialogs_.count("choice"), 1);  // the one question: save, discard or cancel
        QVERIFY(ReadBytes(rom) == original);
        // Only keep.rom itself is in the directory: leaving made no extra file beside it.
        QCOMPARE(FilesIn(d.path()), size_t{1});
    }

private:
    // Declaration order matters: card_ is built before program_ and destroyed after it, and
    // dialogs_ refers to a member of program_, so it has to follow.
    TempDir card_;
    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
};

// The macro creates the application object before the test object, so program_ is constructed with
// a QApplication already in place.
QTEST_MAIN(JourneyTest)
#include "journey_test.moc"
