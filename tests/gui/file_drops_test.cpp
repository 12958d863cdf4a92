// A ROM file dropped anywhere on the main window opens, whichever control is under the pointer:
// a sign-on box does not take the file's name as text (a file manager offers a dragged file as
// text too), and a field does not swallow it.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <string>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

// The widget a drop over the control reaches first: a box's viewport, a field's line edit.
QWidget* UnderPointer(int control) {
    QWidget* w = rte::CtrlWidget(mp, control);
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) return box->viewport();
    if (auto* field = qobject_cast<QAbstractSpinBox*>(w)) return field->findChild<QLineEdit*>();
    return w;
}

// Drags a file over target and drops it there, as the window system delivers a drag from a
// file manager: enter, a move, the drop, each to the widget under the pointer. Whether the
// drop was taken.
bool DropFile(QWidget* target, const std::string& path, bool asTextToo) {
    QMimeData mime;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    mime.setUrls({url});
    if (asTextToo) mime.setText(url.toString());
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    // The move that follows the enter comes as accepted as the enter was (as Qt's window
    // sends it): a widget that does not want it says so.
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(true);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

std::string BoxText(int box) {
    std::string s;
    GetCtrlVal(mp, box, &s);
    return s;
}

}  // namespace

class FileDropsTest : public QObject {
    Q_OBJECT

    fixtures::Program program;

private slots:
    void cleanup() { program.reset(); }

    void aDroppedFileOpensWhereverItIsDropped_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<bool>("asTextToo");
        const struct { const char* name; int id; } targets[] = {
            {"sign-on box 1", MAIN_INFO1},      {"sign-on box 2", MAIN_INFO2},
            {"ID word 1", MAIN_ID1},            {"group 3 core clock", CoreClkCtl[3]},
            {"group 9 memory type", MemTypeCtl[9]}, {"image summary", MAIN_IMAGE_SUMMARY},
        };
        for (const auto& t : targets) {
            QTest::addRow("%s, as a file", t.name) << t.id << false;
            QTest::addRow("%s, as a file and text", t.name) << t.id << true;
        }
    }

    void aDroppedFileOpensWhereverItIsDropped() {
        QFETCH(int, control);
        QFETCH(bool, asTextToo);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes(), "first.rom"));
        const std::string dropped = program.file("dropped.rom");
        QVERIFY(tarnell::fixtures::WriteBytes(dropped, ImageBuilder::GeForce3().bytes()));
        program.clearDialogs();

        QVERIFY(DropFile(UnderPointer(control), dropped, asTextToo));
        // The dropped file is open, and nothing of its name went into a box: no edit pending.
        QCOMPARE(program.title(), QString("Tarnell — dropped.rom"));
        QCOMPARE(program.dialogs.count("choice"), 0);
        QVERIFY2(BoxText(MAIN_INFO1).find("dropped.rom") == std::string::npos, BoxText(MAIN_INFO1).c_str());
        QVERIFY2(BoxText(MAIN_INFO2).find("dropped.rom") == std::string::npos, BoxText(MAIN_INFO2).c_str());
        QCOMPARE(program.text(MAIN_DEVICE_ID), std::string("0x0200"));
    }

    // A file that cannot be opened (a folder named like an image, a file gone before the drop,
    // a link to nothing) says so and why; the image shown stays, with its name and its edits.
    void aFileThatCannotBeOpenedSaysSo_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");  // else chosen in the Open dialog
        for (const char* k : {"folder", "gone", "dangling link"}) QTest::addRow("%s, dropped", k) << k << true;
        QTest::addRow("folder, chosen") << "folder" << false;  // the dialog offers only what exists
    }
    void aFileThatCannotBeOpenedSaysSo() {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes(), "first.rom"));
        program.type(MAIN_ID1, "1234");
        static int row = 0;  // each row a name of its own: the program's folder outlives a row
        const std::string name = "bad" + std::to_string(++row) + ".rom";
        const std::string path = program.file(name);
        if (kind == "folder") QVERIFY(std::filesystem::create_directory(path));
        if (kind == "dangling link") std::filesystem::create_symlink(program.file("nothing.rom"), path);
        program.clearDialogs();
        program.dialogs.choiceAnswers.push_back(1);  // Discard the edit
        if (dropped) {
            QVERIFY(DropFile(UnderPointer(MAIN_IMAGE_SUMMARY), path, true));
        } else {
            QVERIFY(program.open(path));
        }
        const std::string said = program.lastMessage();
        QVERIFY2(said.find(name) != std::string::npos && said.find("cannot be opened") != std::string::npos,
                 said.c_str());
        std::string status;
        GetCtrlVal(mp, MAIN_STATUS_BAR, &status);
        QVERIFY2(status.find(name) != std::string::npos && status.rfind("Not opened", 0) == 0, status.c_str());
        // The image as it was: its name, its fields, the edit still pending.
        QCOMPARE(program.title(), QString("*Tarnell — first.rom"));
        QCOMPARE(program.text(MAIN_ID1), std::string("0x1234"));
        QVERIFY(!program.dimmed(MAIN_SAVE));
    }

    // What the window does not open goes to the control as before: text dragged onto a box.
    void textDroppedOnABoxIsText() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QMimeData mime;
        mime.setText("XY");
        QWidget* target = UnderPointer(MAIN_INFO2);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(enter.isAccepted());
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY2(BoxText(MAIN_INFO2).find("XY") != std::string::npos, BoxText(MAIN_INFO2).c_str());
        QVERIFY(program.title().startsWith('*'));
    }
};

QTEST_MAIN(FileDropsTest)
#include "file_drops_test.moc"
