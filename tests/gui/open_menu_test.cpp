// The drop-down beside Open: reached by click and by its shortcut, entries set as it opens,
// and an entry chosen from the keyboard runs its command.
#include <QAbstractButton>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "hw/ports.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/menus.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

using tarnell::fixtures::AnswerMenuWithKey;

class OpenMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(program_.start(), program_.why());
    }

    void openFileEntryFromTheShortcutAndFromAClick() {
        const std::string rom = dir_.file("g2.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
        auto* button = qobject_cast<QToolButton*>(rte::CtrlWidget(mp, MAIN_OPEN_MORE));
        QVERIFY(button);

        // Alt+M shows the menu; the entry's mnemonic chooses it.
        dialogs_.files = {rom};
        const QStringList labels = AnswerMenuWithKey(
            [] { QTest::keyClick(rte::PanelWidget(mp), Qt::Key_M, Qt::AltModifier); }, Qt::Key_O);
        QVERIFY2(labels.contains("&Open file…"), qPrintable(labels.join(", ")));
        QCOMPARE(dialogs_.count("file"), 1);
        QCOMPARE(GeForce, 2);

        // A click shows it too; Escape closes it and runs nothing.
        dialogs_.shown.clear();
        const QStringList again = AnswerMenuWithKey([button] { QTest::mouseClick(button, Qt::LeftButton); }, Qt::Key_Escape);
        QVERIFY2(again.contains("&Open file…"), qPrintable(again.join(", ")));
        QCOMPARE(dialogs_.count("file"), 0);
    }

    // The shortcut opens the menu each time it is pressed, also right after the menu closed
    // (a user pressing Alt+M, Escape, Alt+M quickly), and after an entry was chosen with it.
    void theShortcutOpensTheMenuEachTime() {
        const auto altM = [] { QTest::keyClick(rte::PanelWidget(mp), Qt::Key_M, Qt::AltModifier); };
        for (int i = 0; i < 5; ++i) {
            const QStringList labels = AnswerMenuWithKey(altM, Qt::Key_Escape);
            QVERIFY2(labels.contains("&Open file…"), qPrintable(QString::number(i) + ": " + labels.join(", ")));
        }
        const std::string rom = dir_.file("g3.rom");
        QVERIFY(ImageBuilder::GeForce3().writeFile(rom));
        dialogs_.shown.clear();
        dialogs_.files = {rom};
        QVERIFY(AnswerMenuWithKey(altM, Qt::Key_O).contains("&Open file…"));
        QCOMPARE(dialogs_.count("file"), 1);
        QCOMPARE(GeForce, 3);
        QVERIFY(AnswerMenuWithKey(altM, Qt::Key_Escape).contains("&Open file…"));
    }

private:
    TempDir dir_;
    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
};

QTEST_MAIN(OpenMenuTest)
#include "open_menu_test.moc"
