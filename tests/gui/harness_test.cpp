// The GUI test harness itself (tests/fixtures/gui/program.h): a start is the program as a user
// starts it, a reset leaves nothing of the run before, and what a test does through it reaches
// the program as a user's clicks and keys do.
#include <QApplication>
#include <QPointer>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>

#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// The program's windows on screen.
int VisibleWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
    return n;
}

}  // namespace

class HarnessTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    TempDir dir_;
    std::string card_, file_;

private slots:
    void initTestCase() {
        card_ = dir_.file("card.rom");
        file_ = dir_.file("file.rom");
        QVERIFY(ImageBuilder::GeForce2().idWords(0xBEEF, 0x0102).writeFile(card_));
        QVERIFY(ImageBuilder::GeForce3().writeFile(file_));
    }
    void cleanup() { program_.reset(); }

    // With a supported card image and the card's ports: the image in the window, the live
    // clocks usable, the main window up and active.
    void startsOnACard() {
        QVERIFY2(program_.start({.cardImage = card_, .ports = true}), program_.why());
        QCOMPARE(program_.startResult(), 0);
        QVERIFY(program_.mainWindow()->isVisible());
        QCOMPARE(QApplication::activeWindow(), program_.mainWindow());
        QVERIFY(!program_.fontWindow()->isVisible());
        QCOMPARE(GeForce, 2);
        QCOMPARE(program_.text(MAIN_ID1), std::string("0xBEEF"));
        for (int id : LiveClockControls) QVERIFY(!program_.dimmed(id));
        for (int id : ImageCommands) QVERIFY(!program_.dimmed(id));
        QVERIFY(program_.dialogs.shown.empty());
    }

    // Without a card image nor ports: nothing decoded, the image commands and the live clocks
    // dimmed; nothing is asked.
    void startsWithoutACard() {
        QVERIFY2(program_.start(), program_.why());
        QCOMPARE(GeForce, 0);
        QCOMPARE(CanChangeClocks, 0);
        for (int id : ImageCommands) QVERIFY(program_.dimmed(id));
        for (int id : LiveClockControls) QVERIFY(program_.dimmed(id));
        QVERIFY(!program_.dimmed(MAIN_OPEN));
        QVERIFY(program_.dialogs.shown.empty());
    }

    // A start after a run leaves nothing of that run: not its windows, its image, its file,
    // its edits, its answers not used, nor its card.
    void aResetLeavesNothingOfTheRunBefore() {
        QVERIFY2(program_.start({.cardImage = card_, .ports = true}), program_.why());
        // The window of the run before (a new one may be made at the same address).
        const QPointer<QWidget> before = program_.mainWindow();
        QVERIFY(before);
        QVERIFY(program_.open(file_));
        QCOMPARE(GeForce, 3);
        program_.type(MAIN_ID1, "1234");
        QVERIFY(Info1changed == 0);
        program_.chooseFile(dir_.file("never.rom"));
        program_.answer(true);

        program_.reset();
        QCOMPARE(mp, -1);
        QCOMPARE(fp, -1);
        QVERIFY(!before);  // gone
        QCOMPARE(VisibleWindows(), 0);
        QCOMPARE(std::string(filename), std::string());
        QCOMPARE(GeForce, 0);
        QVERIFY(program_.dialogs.shown.empty() && program_.dialogs.files.empty() &&
                program_.dialogs.confirmAnswers.empty());
        QCOMPARE(hw::CurrentPorts()->in8(0x3CC), uint8_t(0xFF));  // no card on the ports

        QVERIFY2(program_.start(), program_.why());
        QVERIFY(program_.mainWindow() && !before);
        QCOMPARE(GeForce, 0);
        QCOMPARE(std::string(filename), std::string());
        QVERIFY(program_.text(MAIN_ID1) != "0x1234");
        QVERIFY(program_.title().contains("no supported image"));
        // The open command asks for a file again: the answer queued before the reset is gone.
        QVERIFY(program_.click(MAIN_OPEN));
        QCOMPARE(program_.dialogs.count("file"), 1);
        QCOMPARE(GeForce, 0);
    }

    // A shortcut has run its command by the time press returns; the text typed is what the
    // command reads.
    void pressRunsTheCommandOfAShortcut() {
        QVERIFY2(program_.start({.cardImage = card_}), program_.why());
        program_.type(MAIN_ID1, "1234");
        QCOMPARE(program_.text(MAIN_ID1), std::string("0x1234"));
        const std::string out = dir_.file("saved.rom");
        program_.chooseFile(out);
        QVERIFY(program_.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program_.dialogs.count("file"), 1);
        QCOMPARE(program_.lastMessage(), std::string());
        const auto saved = tarnell::fixtures::ReadBytes(out);
        QVERIFY(saved.size() > 0x56);
        QCOMPARE(int(saved[0x54] | saved[0x55] << 8), 0x1234);  // the first identification word
        QVERIFY(!program_.title().startsWith('*'));  // nothing pending after the save
    }

    // Open and Save through their dialogs: the image written and read back as it was.
    void opensAndSavesThroughTheDialogs() {
        QVERIFY2(program_.start(), program_.why());
        const std::vector<uint8_t> image = ImageBuilder::GeForce3().fixChecksum().bytes();
        QVERIFY(program_.openImage(image, "g3.rom"));
        QCOMPARE(GeForce, 3);
        QVERIFY(program_.title().endsWith("g3.rom"));
        QVERIFY(program_.save(program_.file("copy.rom")));
        QCOMPARE(program_.lastMessage(), std::string());
        QCOMPARE(program_.dialogs.count("file"), 2);
        QVERIFY(tarnell::fixtures::ReadBytes(program_.file("copy.rom")) == image);
    }

    // A click on a dimmed command does nothing and says so; a menu's entries can be chosen.
    void clicksAndMenus() {
        QVERIFY2(program_.start(), program_.why());
        QVERIFY(!program_.click(MAIN_SAVE));
        QCOMPARE(program_.dialogs.shown.size(), size_t(0));
        program_.chooseFile(file_);
        const QStringList labels = program_.chooseFromMenu(MAIN_OPEN_MORE, "&Open file…");
        QVERIFY2(labels.contains("&Compare with file…"), qPrintable(labels.join(", ")));
        QCOMPARE(GeForce, 3);
        QVERIFY(program_.title().endsWith("file.rom"));
    }

    // The start-up's result when the command line sets the clocks: the program has done its
    // work and shows no window.
    void aStartThatEndsAtOnce() {
        QVERIFY2(program_.start({.cardImage = card_, .ports = true, .args = {"c=200"}}, 1), program_.why());
        QCOMPARE(program_.startResult(), 1);
        QVERIFY(!program_.start({.cardImage = card_, .ports = true, .args = {"c=200"}}));  // 0 was expected
        QVERIFY(QString(program_.why()).contains("returned 1"));
    }
};

QTEST_MAIN(HarnessTest)
#include "harness_test.moc"
