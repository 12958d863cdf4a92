// Unsaved edits are never thrown away without a word: Open (Ctrl+O), a dropped file, Read card,
// Exit (the button and Ctrl+Q) and closing the window ask Save, Discard or Cancel first while
// an edit is pending. And the title names the file the image belongs to after a save.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
namespace fs = std::filesystem;

namespace {

enum Answer { kSave = 0, kDiscard = 1, kCancel = 2, kSaveCancelled = 3 };

void Drop(const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QWidget* w = rte::PanelWidget(mp);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
}

int Id1() {
    int v = 0;
    GetCtrlVal(mp, MAIN_ID1, &v);
    return v;
}

}  // namespace

class PendingEditsTest : public QObject {
    Q_OBJECT
    tarnell::fixtures::Program program;

private slots:
    void cleanup() { program.reset(); }

    void askedFirst_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        for (const char* c : {"Ctrl+O", "drop", "Read card", "Exit", "Ctrl+Q", "close"}) {
            QTest::newRow((std::string(c) + ", save").c_str()) << c << int(kSave);
            QTest::newRow((std::string(c) + ", save cancelled").c_str()) << c << int(kSaveCancelled);
            QTest::newRow((std::string(c) + ", discard").c_str()) << c << int(kDiscard);
            QTest::newRow((std::string(c) + ", cancel").c_str()) << c << int(kCancel);
        }
    }
    void askedFirst() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        const std::string card = program.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().idWords(0x3333, 1).writeFile(card));
        QVERIFY2(program.start({.cardImage = card}), program.why());
        const std::string mine = program.file("mine.rom"), other = program.file("other.rom");
        QVERIFY(ImageBuilder::GeForce2().idWords(0x1111, 1).writeFile(mine));
        QVERIFY(ImageBuilder::GeForce3().idWords(0x7777, 1).writeFile(other));
        const auto mineBefore = ReadBytes(mine);
        QVERIFY(program.open(mine));
        QCOMPARE(Id1(), 0x1111);
        program.type(MAIN_ID1, "2222");
        QVERIFY(program.title().startsWith('*'));

        program.clearDialogs();
        program.dialogs.choiceAnswers = {answer == kSaveCancelled ? kSave : answer};
        if (answer == kSave) program.chooseFile(mine);
        if (answer == kSaveCancelled) program.chooseFile("");
        if (command == "Ctrl+O") program.chooseFile(other);

        const bool ends = command == "Exit" || command == "Ctrl+Q" || command == "close";
        int loop = -1;
        if (command == "Ctrl+O") {
            QVERIFY(program.press(QKeySequence("Ctrl+O")));
        } else if (command == "drop") {
            Drop(other);
        } else if (command == "Read card") {
            QVERIFY(program.press(QKeySequence("Alt+R")));
        } else {
            // The command runs inside the event loop; a loop it did not end is ended with 7.
            QTimer::singleShot(0, [&] {
                if (command == "Exit") program.click(MAIN_EXIT);
                else if (command == "Ctrl+Q") program.press(QKeySequence("Ctrl+Q"));
                else rte::PanelWidget(mp)->close();
                QTimer::singleShot(0, [] { QuitUserInterface(7); });
            });
            loop = RunUserInterface();
        }

        // One question, naming what is at stake, with the three answers.
        QCOMPARE(program.dialogs.count("choice"), 1);
        const auto& q = program.dialogs.shown.front();
        QCOMPARE(q.kind, std::string("choice"));
        QVERIFY2(q.text.find("not saved") != std::string::npos, q.text.c_str());
        QCOMPARE(q.buttons, (std::vector<std::string>{"&Save", "&Discard", "Cancel"}));

        const bool goesOn = answer == kSave || answer == kDiscard;
        // Saved only when Save was chosen and its dialog answered.
        const auto mineNow = ReadBytes(mine);
        QCOMPARE(mineNow == mineBefore, answer != kSave);
        if (answer == kSave) QCOMPARE(int(mineNow[0x54] | mineNow[0x55] << 8), 0x2222);
        if (ends) {
            QCOMPARE(loop, goesOn ? 0 : 7);
            if (!goesOn) QVERIFY(rte::PanelWidget(mp)->isVisible());
        } else {
            const int expected = command == "Read card" ? 0x3333 : 0x7777;
            QCOMPARE(Id1(), goesOn ? expected : 0x2222);
            // Cancelled: nothing of the command happened (no open dialog either).
            if (!goesOn && command == "Ctrl+O")
                QCOMPARE(program.dialogs.count("file"), answer == kSaveCancelled ? 1 : 0);
        }
        if (!goesOn) QVERIFY(program.title().startsWith('*'));  // the edit is still there
    }

    // Nothing pending: no question.
    void nothingPendingAsksNothing() {
        QVERIFY2(program.start(), program.why());
        const std::string other = program.file("other.rom");
        QVERIFY(ImageBuilder::GeForce3().idWords(0x7777, 1).writeFile(other));
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        program.clearDialogs();
        QVERIFY(program.open(other));
        QCOMPARE(program.dialogs.count("choice"), 0);
        QCOMPARE(Id1(), 0x7777);
        QTimer::singleShot(0, [&] { program.click(MAIN_EXIT); });
        QCOMPARE(RunUserInterface(), 0);
        QCOMPARE(program.dialogs.count("choice"), 0);
    }

    // Saved under another name: the title names the new file and the next save proposes it;
    // a save that failed leaves both at the old file.
    void titleFollowsSaveAs() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes(), "first.rom"));
        QVERIFY(program.title().contains("first.rom"));
        const std::string second = program.file("second.rom");
        QVERIFY(program.save(second));
        QVERIFY2(program.title().contains("second.rom") && !program.title().contains("first.rom"),
                 qPrintable(program.title()));
        // A failed save (the target is a folder) changes neither.
        const std::string folder = program.file("folder.rom");
        fs::create_directory(folder);
        program.clearDialogs();
        QVERIFY(program.save(folder));
        QCOMPARE(program.lastMessage(), std::string("ERROR|File write error!"));
        QVERIFY(program.title().contains("second.rom"));
        program.clearDialogs();
        program.chooseFile("");
        QVERIFY(program.click(MAIN_SAVE));
        QCOMPARE(program.dialogs.shown.front().request.directory, second);
    }
};

QTEST_MAIN(PendingEditsTest)
#include "pending_edits_test.moc"
