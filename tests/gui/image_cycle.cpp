// The editing cycle through the real main window: open, edit, save, and every
// way the file commands can fail.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/image_window.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/window_title.h"
#include "hw/physmem.h"
#include "image/identify.h"
#include "image/info.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::Ctrl;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::TypeInto;
using tarnell::fixtures::TypeText;
namespace fx = tarnell::fixtures;
using Bytes = std::vector<uint8_t>;

namespace {

const char* kNotGeForce = "I think, this isn't GeForce BIOS";

bool AllDimmed(const int (&ids)[3]) {
    for (int id : ids)
        if (rte::CtrlWidget(mp, id)->isEnabled()) return false;
    return true;
}
bool AllUsable(const int (&ids)[3]) {
    for (int id : ids)
        if (!rte::CtrlWidget(mp, id)->isEnabled()) return false;
    return true;
}

}  // namespace

namespace {
double MaxOf(int id) {
    double v = 0;
    GetCtrlAttribute(mp, id, ATTR_MAX_VALUE, &v);
    return v;
}
}  // namespace

class ImageCycle : public QObject {
    Q_OBJECT

    fx::Program program;
    rte::ScriptedDialogs& dialogs = program.dialogs;
    TempDir tmp;

    void click(int id) {
        auto* b = Ctrl<QAbstractButton>(id);
        QVERIFY2(b->isEnabled(), "command is dimmed");
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Opens a file through the open command and its dialog.
    void open(const std::string& path) {
        dialogs.files.push_back(path);
        QTest::mouseClick(Ctrl<QAbstractButton>(MAIN_OPEN), Qt::LeftButton);
    }
    void openBytes(const Bytes& bytes, const std::string& name = "in.rom") {
        const std::string p = tmp.file(name);
        QVERIFY(fx::WriteBytes(p, bytes));
        open(p);
    }
    void save(const std::string& path) {
        dialogs.files.push_back(path);
        QTest::mouseClick(Ctrl<QAbstractButton>(MAIN_SAVE), Qt::LeftButton);
    }
    std::string lastMessage() const {
        const auto* m = dialogs.lastMessage();
        return m ? m->title + "|" + m->text : "";
    }

private slots:
    void initTestCase() {
        QVERIFY2(program.start(), program.why());
    }
    void init() { program.clearDialogs(); }

    // Before any image decoded: the save goes on without the window's edits.
    void saveWithoutDecodedImage() {
        QCOMPARE(GeForce, 0);
        // An image whose device id is rejected, read from video memory.
        const ImageBuilder b = ImageBuilder::GeForce2().device(0x0999).put8(32767, 0x42);
        const std::string src = tmp.file("card.rom");
        QVERIFY(b.writeFile(src));
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(src));
        DimImageCommands(0);
        click(MAIN_REREAD);
        QCOMPARE(lastMessage(), std::string("OOPS!|") + kNotGeForce);
        QVERIFY(AllDimmed(ImageCommands));
        QCOMPARE(bufsize, 32768);
        Ctrl<QSpinBox>(MAIN_ID1)->setValue(0x1111);
        dialogs.shown.clear();
        const std::string out = tmp.file("asis.rom");
        DimImageCommands(0);  // as a panel file may leave the commands at start-up
        save(out);
        QCOMPARE(dialogs.shown.front().title, std::string("ERROR!"));
        QCOMPARE(dialogs.shown.front().text, std::string("It is not a GeForce BIOS !\nSave as is, without modification."));
        QCOMPARE(dialogs.count("file"), 1);
        QCOMPARE(ReadBytes(out), fx::WithChecksum(b.bytes()));
        hw::InstallPhysMem(hw::MakeNoPhysMem());
    }

    void wholeCycle() {
        const ImageBuilder b = ImageBuilder::GeForce2(true).selectorWord(0x0C00);
        openBytes(b.bytes());
        QCOMPARE(dialogs.shown.front().title, std::string("Open BIOS file"));
        QCOMPARE(dialogs.shown.front().request.typeList, std::string("*.rom;*.bin"));
        QCOMPARE(dialogs.shown.front().request.fileSpec, std::string("*.rom"));
        QCOMPARE(dialogs.shown.front().request.buttonLabel, int(VAL_LOAD_BUTTON));
        QVERIFY(!dialogs.shown.front().request.allowMakeDirectory);
        QCOMPARE(dialogs.count("message"), 0);
        QVERIFY(AllUsable(ImageCommands));
        QCOMPARE(GeForce, 2);
        QVERIFY(program.title().toStdString().find("in.rom") != std::string::npos);

        auto* core3 = Ctrl<QDoubleSpinBox>(CoreClkCtl[3]);
        QCOMPARE(core3->value(), 200.03);
        QCOMPARE(Ctrl<QDoubleSpinBox>(MemClkCtl[15])->value(), 166.15);
        QCOMPARE(Ctrl<QSpinBox>(MemTypeCtl[0])->value(), 0x20);
        QVERIFY(core3->isEnabled());
        QVERIFY(!Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->isHidden());
        QCOMPARE(Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->currentData().toInt(), 0);
        QVERIFY(!Ctrl<QCheckBox>(MAIN_IMAGE_FLAG)->isChecked());
        auto* box1 = Ctrl<QPlainTextEdit>(MAIN_INFO1);
        QCOMPARE(box1->toPlainText(), QString("ABCDEFGHIJ\nKLMNOP"));
        QCOMPARE(Ctrl<QPlainTextEdit>(MAIN_INFO2)->toPlainText(), QString("Hello\nWorld!"));
        QVERIFY(!box1->isReadOnly());
        QCOMPARE(Ctrl<QLabel>(MAIN_STATUS)->text(), QString(""));

        // Edit a group field, the selector, the image flag and a line of info box 1.
        TypeInto(core3, "250.55");
        QCOMPARE(core3->value(), 250.55);
        TypeInto(Ctrl<QSpinBox>(MemTypeCtl[9]), "abcd");
        Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->setCurrentIndex(0);  // setting 1: bits 00
        QTest::mouseClick(Ctrl<QCheckBox>(MAIN_IMAGE_FLAG), Qt::LeftButton);
        box1->setFocus();
        box1->moveCursor(QTextCursor::End);
        QTest::keyClick(box1, Qt::Key_Backspace);
        QTest::keyClick(box1, Qt::Key_Backspace);
        QTest::keyClicks(box1, "Z");
        QCOMPARE(Info1changed, 1);
        QCOMPARE(Info2changed, 0);
        core3->setFocus();  // the box loses the focus: it fits, nothing is said
        QCOMPARE(dialogs.count("message"), 0);

        const std::string out = tmp.file("out.rom");
        save(out);
        QCOMPARE(dialogs.count("message"), 0);
        const auto& req = dialogs.shown.back();
        QCOMPARE(req.title, std::string("Save BIOS file"));
        QCOMPARE(req.request.buttonLabel, int(VAL_SAVE_BUTTON));
        QCOMPARE(req.request.directory, tmp.file("in.rom"));  // the path chosen last
        QVERIFY(req.request.allowMakeDirectory);

        ImageBuilder e = b;
        e.put16(fx::kCoreListHdr + 12 + 6, 25055);
        e.put16(fx::kMemInit + 9 * 66, 0xABCD);
        e.put32(fx::kGenInit + 0x12, 0x0000);
        e.imageFlag(0x01);
        e.putBytes(fx::kInfo1 + 13, {'K', 'L', 'M', 'N', 'Z', 0x0D, 0x0A, 0x00, 0x00});
        QCOMPARE(ReadBytes(out), fx::WithChecksum(e.bytes()));
    }

    // Open and save without an edit, for each generation and layout.
    void uneditedRoundTrip_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("GeForce 256 older") << 0;
        QTest::newRow("GeForce 256 newer") << 1;
        QTest::newRow("GeForce2 older") << 2;
        QTest::newRow("GeForce2 newer") << 3;
        QTest::newRow("GeForce3") << 4;
    }
    void uneditedRoundTrip() {
        QFETCH(int, which);
        // Words that a truncating conversion would not bring back.
        ImageBuilder b = which == 0   ? ImageBuilder::GeForce256(false).record(2, 1, 12814, 14001, 58)
                         : which == 1 ? ImageBuilder::GeForce256(true)
                         : which == 2 ? ImageBuilder::GeForce2(false).coreList({12814}).record(0, 0x20, 16600, 12814, 66)
                         : which == 3 ? ImageBuilder::GeForce2(true).memList({29, 12814})
                                      : ImageBuilder::GeForce3().gf3MemWord(14001).coreList({12814});
        b.put8(32767, 0x99);
        // A previous image's values in fields this image dims must not reach it.
        for (int g = 0; g < 16; ++g) {
            Ctrl<QDoubleSpinBox>(CoreClkCtl[g])->setValue(111.11);
            Ctrl<QDoubleSpinBox>(MemClkCtl[g])->setValue(222.22);
        }
        openBytes(b.bytes());
        QCOMPARE(dialogs.count("message"), 0);
        const std::string out = tmp.file("same.rom");
        save(out);
        QCOMPARE(dialogs.count("message"), 0);
        QCOMPARE(ReadBytes(out), fx::WithChecksum(b.bytes()));
    }

    void dimmedAndHiddenStates() {
        openBytes(ImageBuilder::GeForce3().selectorWord(0x0400).gf3MemWord(65535).bytes());
        QCOMPARE(Ctrl<QDoubleSpinBox>(MemClkCtl[0])->value(), 1310.70);
        QCOMPARE(MaxOf(MemClkCtl[0]), 1310.70);
        QCOMPARE(MaxOf(CoreClkCtl[0]), 655.35);
        QVERIFY(Ctrl<QDoubleSpinBox>(MemClkCtl[0])->isEnabled());
        for (int g = 0; g < 16; ++g) {
            QVERIFY(Ctrl<QDoubleSpinBox>(CoreClkCtl[g])->isEnabled());
            QCOMPARE(Ctrl<QDoubleSpinBox>(MemClkCtl[g])->isEnabled(), g == 0);
            QVERIFY(!Ctrl<QSpinBox>(MemTypeCtl[g])->isEnabled());
            QCOMPARE(Ctrl<QSpinBox>(MemTypeCtl[g])->value(), 1);
        }
        QVERIFY(Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->isHidden());
        // A value above the field's range is kept as typed and shown as out of range (no save
        // takes it, so it never wraps); mended, the field takes the value.
        TypeInto(Ctrl<QDoubleSpinBox>(CoreClkCtl[0]), "700");
        QCOMPARE(Ctrl<QDoubleSpinBox>(CoreClkCtl[0])->text(), QString("700.00"));
        int out = 0;
        GetCtrlAttribute(mp, CoreClkCtl[0], ATTR_OUT_OF_RANGE, &out);
        QCOMPARE(out, 1);
        TypeInto(Ctrl<QDoubleSpinBox>(CoreClkCtl[0]), "600");
        GetCtrlAttribute(mp, CoreClkCtl[0], ATTR_OUT_OF_RANGE, &out);
        QCOMPARE(out, 0);

        // GeForce 256, newer layout: the clock fields are dimmed, the types usable.
        // The memory field of group 0, dimmed, keeps the GeForce3 image's 1,310.70 MHz.
        openBytes(ImageBuilder::GeForce256(true).selectorWord(0).bytes());
        QCOMPARE(Ctrl<QDoubleSpinBox>(MemClkCtl[0])->value(), 1310.70);
        QCOMPARE(MaxOf(MemClkCtl[1]), 655.35);
        QVERIFY(!Ctrl<QDoubleSpinBox>(CoreClkCtl[4])->isEnabled());
        QVERIFY(!Ctrl<QDoubleSpinBox>(MemClkCtl[4])->isEnabled());
        QVERIFY(Ctrl<QSpinBox>(MemTypeCtl[4])->isEnabled());
        QVERIFY(!Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->isHidden());
        QCOMPARE(Ctrl<QComboBox>(MAIN_MEM_SELECTOR)->currentData().toInt(), 1);
    }

    void syncWithFirst() {
        openBytes(ImageBuilder::GeForce256(false).bytes());
        dialogs.confirmAnswers = {0};
        click(MAIN_SYNC);
        QCOMPARE(dialogs.shown.back().title, std::string("Tarnell"));
        QCOMPARE(dialogs.shown.back().text,
                 std::string("All Core/Mem clocks and Mem Type will be synchronized with first group!\nAre You shure?"));
        QCOMPARE(Ctrl<QDoubleSpinBox>(CoreClkCtl[5])->value(), 120.05);

        // Yes: every group takes group 0's values, dimmed fields too.
        Ctrl<QDoubleSpinBox>(CoreClkCtl[7])->setEnabled(false);
        dialogs.confirmAnswers = {1};
        click(MAIN_SYNC);
        for (int g = 1; g < 16; ++g) {
            QCOMPARE(Ctrl<QDoubleSpinBox>(CoreClkCtl[g])->value(), 120.00);
            QCOMPARE(Ctrl<QDoubleSpinBox>(MemClkCtl[g])->value(), 166.00);
            QCOMPARE(Ctrl<QSpinBox>(MemTypeCtl[g])->value(), 0x10);
        }
        QVERIFY(!Ctrl<QDoubleSpinBox>(CoreClkCtl[7])->isEnabled());
        Ctrl<QDoubleSpinBox>(CoreClkCtl[7])->setEnabled(true);
    }

    // The info box checks at focus loss and at a save.
    void infoBoxChecks() {
        // The 40-byte area: a fourth line of ten letters exceeds it by 12.
        Bytes area = {};
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 10; ++k) area.push_back('a' + k);
            area.insert(area.end(), {0x0D, 0x0A, 0x00});
        }
        area.push_back(0);
        const std::string in = tmp.file("info.rom");
        QVERIFY(ImageBuilder::GeForce2().putBytes(fx::kInfo1, Bytes(64, 0)).infoArea(area, 40).writeFile(in));
        open(in);
        auto* box1 = Ctrl<QPlainTextEdit>(MAIN_INFO1);
        auto* box2 = Ctrl<QPlainTextEdit>(MAIN_INFO2);
        QVERIFY(!box1->isReadOnly());
        QVERIFY(box2->isReadOnly());
        QCOMPARE(Ctrl<QLabel>(MAIN_STATUS)->text(), QString("Area 2 text are read only!"));

        // Leaving an unedited box says nothing.
        box1->setFocus();
        Ctrl<QDoubleSpinBox>(CoreClkCtl[0])->setFocus();
        QCOMPARE(dialogs.count("message"), 0);
        QCOMPARE(LOSTED, 0);

        box1->setFocus();
        box1->moveCursor(QTextCursor::End);
        QTest::keyClick(box1, Qt::Key_Return);
        QTest::keyClicks(box1, "abcdefghij");
        Ctrl<QDoubleSpinBox>(CoreClkCtl[0])->setFocus();
        QCOMPARE(lastMessage(), std::string("Get back!|Length of info strings in first area exceed maximum by 12 chars!\n"));
        QCOMPARE(LOSTED, 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box1));

        // A save is abandoned after the same message: no dialog, no file.
        dialogs.shown.clear();
        const std::string out = tmp.file("never.rom");
        save(out);
        QCOMPARE(dialogs.count("file"), 0);
        QCOMPARE(lastMessage(), std::string("Get back!|Length of info strings in first area exceed maximum by 12 chars!\n"));
        QVERIFY(!std::filesystem::exists(out));
        dialogs.files.clear();

        // A character without a code page 437 byte is refused, never written as another one.
        box1->selectAll();
        TypeText(box1, QString::fromUtf8("Caf\u00e9 \u20ac1"));
        dialogs.shown.clear();
        save(out);
        QCOMPARE(dialogs.count("file"), 0);
        QCOMPARE(lastMessage(),
                 std::string("Get back!|Line 1 of info strings in first area holds a character that code page 437 cannot show!\n"));
        QVERIFY(!std::filesystem::exists(out));
        dialogs.files.clear();

        // Characters that code page 437 has are written as their bytes.
        box1->selectAll();
        TypeText(box1, QString::fromUtf8("Caf\u00e9 \u263a\u25d9"));
        dialogs.shown.clear();
        save(out);
        QCOMPARE(dialogs.count("message"), 0);
        const Bytes saved = ReadBytes(out);
        const Bytes want = {'C', 'a', 'f', 0x82, ' ', 0x01, 0x0A, 0x0D, 0x0A, 0x00};
        QVERIFY(std::equal(want.begin(), want.end(), saved.begin() + fx::kInfo1));
    }

    // Two edited boxes that both exceed their areas: the focus goes back once, it does not bounce.
    void twoLongBoxesDoNotBounce() {
        openBytes(ImageBuilder::GeForce2().bytes());
        auto* box1 = Ctrl<QPlainTextEdit>(MAIN_INFO1);
        auto* box2 = Ctrl<QPlainTextEdit>(MAIN_INFO2);
        box2->setFocus();
        box2->moveCursor(QTextCursor::End);
        QTest::keyClicks(box2, "!!");
        box1->moveCursor(QTextCursor::End);
        QTest::keyClicks(box1, "??");
        QCOMPARE(Info1changed + Info2changed, 2);
        dialogs.shown.clear();
        box1->setFocus();
        QCOMPARE(dialogs.count("message"), 1);
        QCOMPARE(lastMessage(), std::string("Get back!|Length of info strings in second area exceed maximum by 2 chars!\n"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box2));
        // A save checks both and reports both.
        dialogs.shown.clear();
        save(tmp.file("never2.rom"));
        QCOMPARE(dialogs.count("file"), 0);
        // (The click itself first takes the focus from box 2, which says so once more.)
        const size_t n = dialogs.shown.size();
        QVERIFY(n >= 2);
        QCOMPARE(dialogs.shown[n - 2].text, std::string("Length of info strings in first area exceed maximum by 2 chars!\n"));
        QCOMPARE(dialogs.shown[n - 1].text, std::string("Length of info strings in second area exceed maximum by 2 chars!\n"));
    }

    // Failures of the file commands beyond the bad-input table (tests/gui/bad_input_table.cpp).
    void openFailures() {
        openBytes(ImageBuilder::GeForce2().bytes(), "good.rom");
        const Image before = image;

        // Cancelled dialog, a name of a file that does not exist.
        dialogs.shown.clear();
        open("");
        open(tmp.file("missing.rom"));
        QCOMPARE(dialogs.count("message"), 0);
        QVERIFY(image.buff == before.buff);
        QVERIFY(AllUsable(ImageCommands));

        struct Row {
            const char* name;
            Bytes bytes;
        };
        Bytes noSig = ImageBuilder::GeForce2().bytes();
        noSig[0] = 0x56;
        const Row rows[] = {
            {"signature", noSig},
            {"device id", ImageBuilder::GeForce2().device(0x0154).bytes()},
            {"length", ImageBuilder::GeForce2().lengthByte(129).bytes()},
        };
        for (const Row& r : rows) {
            dialogs.shown.clear();
            DimImageCommands(0);
            openBytes(r.bytes, "bad.rom");
            QVERIFY2(lastMessage() == std::string("OOPS!|") + kNotGeForce, r.name);
            QVERIFY2(AllDimmed(ImageCommands), r.name);
            QVERIFY2(program.title().toStdString().find("bad.rom (not a GeForce BIOS)") != std::string::npos, r.name);
            QVERIFY2(std::equal(r.bytes.begin(), r.bytes.end(), image.buff.begin()), r.name);
            QVERIFY2(std::all_of(image.buff.begin() + r.bytes.size(), image.buff.end(), [](uint8_t v) { return v == 0xFF; }), r.name);
            QCOMPARE(GeForce, 2);
        }

        // A read error: the file opens, its read fails.
        dialogs.shown.clear();
        DimImageCommands(0);
        open("/proc/self/mem");
        QCOMPARE(lastMessage(), std::string("OOPS!|") + kNotGeForce);
        QVERIFY(AllDimmed(ImageCommands));

        // Video memory that cannot be read: the card cannot be read, and why; the image being
        // edited and its commands stay as they were.
        dialogs.shown.clear();
        DimImageCommands(0);
        const Bytes held(image.buff.begin(), image.buff.end());
        click(MAIN_REREAD);
        QCOMPARE(lastMessage(), std::string("ERROR|The card cannot be read: Tarnell has no access to the card's memory."));
        QVERIFY(std::equal(held.begin(), held.end(), image.buff.begin()));
        QVERIFY(AllUsable(ImageCommands));

        // A 512-byte file.
        Bytes small = ImageBuilder(1).device(0x0110).bytes();
        small.resize(512);
        openBytes(small, "small.rom");
        QCOMPARE(dialogs.count("message"), 1);
        QVERIFY(std::all_of(image.buff.begin() + 512, image.buff.end(), [](uint8_t v) { return v == 0xFF; }));
    }

    void rereadVideoMemory() {
        const std::string src = tmp.file("card3.rom");
        const ImageBuilder b = ImageBuilder::GeForce3();
        QVERIFY(b.writeFile(src));
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(src));
        Info1changed = Info2changed = 1;
        DimImageCommands(1);
        dialogs.shown.clear();
        GetRAMbios(mp, MAIN_REREAD, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(dialogs.count("message"), 0);
        QCOMPARE(GeForce, 3);
        QCOMPARE(Info1changed + Info2changed, 0);
        QVERIFY(AllUsable(ImageCommands));
        QVERIFY(std::equal(b.bytes().begin(), b.bytes().end(), image.buff.begin()));
        hw::InstallPhysMem(hw::MakeNoPhysMem());
    }

    void saveFailures() {
        openBytes(ImageBuilder::GeForce2().bytes(), "s.rom");
        const std::string target = tmp.file("target.rom");
        const Bytes old(40000, 0x5C);
        QVERIFY(fx::WriteBytes(target, old));

        // Cancelled dialog: the edits are in the buffer already, no file.
        Ctrl<QSpinBox>(MAIN_ID1)->setValue(0x2468);
        dialogs.shown.clear();
        save("");
        QCOMPARE(dialogs.count("message"), 0);
        QCOMPARE(image.bytes().u16(0x54), 0x2468);

        // A target in a folder that does not exist (the other targets: the bad-input table).
        dialogs.shown.clear();
        save(tmp.file("no/such/folder.rom"));
        QCOMPARE(lastMessage(), std::string("ERROR|File write error!"));
        QCOMPARE(ReadBytes(target), old);

        // A save over a longer file leaves exactly bufsize bytes, keeps its mode, and a link stays a link.
        chmod(target.c_str(), 0640);
        const std::string link = tmp.file("link.rom");
        std::filesystem::create_symlink(target, link);
        dialogs.shown.clear();
        save(link);
        QCOMPARE(dialogs.count("message"), 0);
        QVERIFY(std::filesystem::is_symlink(link));
        QCOMPARE(ReadBytes(target).size(), size_t(32768));
        QCOMPARE(ByteSum(image), uint8_t(0));
        struct stat st;
        QCOMPARE(stat(target.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);

        // An image length of 0 cannot be saved: nothing is asked and nothing written.
        openBytes(ImageBuilder::GeForce2().lengthByte(0).bytes(), "zero.rom");
        QVERIFY(AllUsable(ImageCommands));
        dialogs.shown.clear();
        save(tmp.file("zero-out.rom"));
        QCOMPARE(dialogs.count("file"), 0);
        QCOMPARE(dialogs.lastMessage()->title, std::string("ERROR"));
        QVERIFY(!std::filesystem::exists(tmp.file("zero-out.rom")));

        // A rejected length leaves bufsize above the buffer: the save, called all the same, writes nothing.
        dialogs.files.clear();
        openBytes(ImageBuilder::GeForce2().lengthByte(129).bytes(), "long.rom");
        QCOMPARE(bufsize, 66048);
        dialogs.shown.clear();
        dialogs.files.push_back(tmp.file("long-out.rom"));
        SaveBiosFile(mp, MAIN_SAVE, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(dialogs.count("file"), 0);
        QVERIFY(dialogs.lastMessage()->text.find("66048") != std::string::npos);
        QVERIFY(!std::filesystem::exists(tmp.file("long-out.rom")));
    }

    // The command is dimmed (its loader cannot run here), so a click does nothing; its
    // routine, run all the same, asks and then says the loader is missing, writing nothing.
    void loadAndInitialise() {
        openBytes(ImageBuilder::GeForce2().bytes());
        const Image before = image;
        dialogs.shown.clear();
        dialogs.confirmAnswers = {1};
        auto* b = Ctrl<QAbstractButton>(MAIN_LOAD_INIT);
        QVERIFY(!b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(dialogs.shown.empty());
        dialogs.confirmAnswers = {0};
        LoadInitBIOS(mp, MAIN_LOAD_INIT, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(dialogs.shown.size(), size_t(1));
        QCOMPARE(dialogs.shown[0].title, std::string("Tarnell"));
        QCOMPARE(dialogs.shown[0].text, std::string("Now will be loaded and initialised new Video BIOS!\nAre You shure?"));
        dialogs.confirmAnswers = {1};
        LoadInitBIOS(mp, MAIN_LOAD_INIT, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(lastMessage(), std::string("Tarnell ERROR!|You don't loaded shadrom.com !"));
        QVERIFY(image.buff == before.buff);
    }

    void droppedFile() {
        const std::string p = tmp.file("dropped.rom");
        QVERIFY(ImageBuilder::GeForce256(false).writeFile(p));
        DimImageCommands(1);
        OpenDroppedFile(p);
        QCOMPARE(GeForce, 1);
        QCOMPARE(std::string(filename), p);
        QVERIFY(AllUsable(ImageCommands));
        QCOMPARE(Ctrl<QDoubleSpinBox>(CoreClkCtl[0])->value(), 120.00);
    }

    // Only commit acts on the commands.
    void otherEventsDoNothing() {
        const Image before = image;
        dialogs.shown.clear();
        for (auto cb : {OpenBiosFile, SaveBiosFile, GetRAMbios, LoadInitBIOS, SyncWith1st})
            cb(mp, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QVERIFY(dialogs.shown.empty());
        QVERIFY(image.buff == before.buff);
    }
};

QTEST_MAIN(ImageCycle)
#include "image_cycle.moc"
