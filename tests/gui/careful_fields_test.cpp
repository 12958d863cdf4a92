// Numbers in the real window: a typed value outside a field's range stays as typed, is shown
// as invalid and blocks every command that would save or program it until it is mended; the
// wheel changes only the field with the focus.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QWheelEvent>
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
namespace fs = std::filesystem;

namespace {

QDoubleSpinBox* Field(int id) { return tarnell::fixtures::Ctrl<QDoubleSpinBox>(id); }

// Selects the field's text as a user does (a click into it, Ctrl+A), types, and leaves with Tab.
void TypeAndTab(int id, const QString& text) {
    QDoubleSpinBox* f = Field(id);
    f->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, text);
    QTest::keyClick(f, Qt::Key_Tab);
}

int OutOfRange(int id) {
    int v = -1;
    GetCtrlAttribute(mp, id, ATTR_OUT_OF_RANGE, &v);
    return v;
}

void Wheel(QWidget* w, int notches) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

class CarefulFieldsTest : public QObject {
    Q_OBJECT
    tarnell::fixtures::Program program;

private slots:
    void cleanup() { program.reset(); }

    // Typed with Ctrl+A and Tab, as a user does; then saved with Ctrl+S.
    void outOfRangeIsKept_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("group 0 memory, 700") << MemClkCtl[0] << "700" << "700.00";
        QTest::newRow("group 0 core, 999") << CoreClkCtl[0] << "999" << "999.00";
        QTest::newRow("group 7 memory, 1000.5") << MemClkCtl[7] << "1000.5" << "1000.50";
    }
    void outOfRangeIsKept() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        double max = 0;
        GetCtrlAttribute(mp, field, ATTR_MAX_VALUE, &max);
        QVERIFY(typed.toDouble() > max);

        TypeAndTab(field, typed);
        QCOMPARE(Field(field)->text(), shown);
        QCOMPARE(OutOfRange(field), 1);
        const QString tip = Field(field)->toolTip();
        QVERIFY2(tip.contains(QString::number(max, 'f', 2) + " MHz") && tip.contains("Out of range"), qPrintable(tip));

        // Ctrl+S: no file dialog, a message naming the value, range and unit; nothing written.
        const std::string out = program.file("out.rom");
        fs::remove(out);
        program.clearDialogs();
        program.chooseFile(out);
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program.dialogs.count("file"), 0);
        const std::string m = program.lastMessage();
        QVERIFY2(m.rfind("Out of range|", 0) == 0 && m.find(shown.toStdString() + " MHz") != std::string::npos &&
                     m.find("Nothing was saved") != std::string::npos,
                 m.c_str());
        QVERIFY(!fs::exists(out));
        QCOMPARE(Field(field)->text(), shown);  // still as typed
        QVERIFY(Field(field)->hasFocus());      // the field to mend has the focus

        // Mended: the save goes through and the file holds the mended value.
        TypeAndTab(field, "200");
        QCOMPARE(OutOfRange(field), 0);
        QVERIFY(!Field(field)->toolTip().contains("Out of range"));
        program.clearDialogs();
        program.chooseFile(out);
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program.dialogs.count("file"), 1);
        QVERIFY(fs::exists(out));
        QVERIFY(program.open(out));
        QCOMPARE(Field(field)->value(), 200.0);
    }

    // The live core clock: 450 stays 450, and Alt+C sets nothing.
    void liveClockOutOfRangeSetsNothing() {
        const std::string rom = program.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
        QVERIFY2(program.start({.cardImage = rom, .ports = true}), program.why());
        QVERIFY(!program.dimmed(MAIN_SET_CLOCKS));
        const double before = Field(MAIN_CORE_CLK)->value();
        TypeAndTab(MAIN_CORE_CLK, "450");
        QVERIFY2(Field(MAIN_CORE_CLK)->text().startsWith("450"), qPrintable(Field(MAIN_CORE_CLK)->text()));
        QCOMPARE(OutOfRange(MAIN_CORE_CLK), 1);
        program.clearDialogs();
        program.answer(true);
        QVERIFY(program.press(QKeySequence("Alt+C")));
        QCOMPARE(program.dialogs.count("confirm"), 0);
        QCOMPARE(program.dialogs.count("countdown"), 0);
        QVERIFY2(program.lastMessage().find("between 80 and 400 MHz") != std::string::npos, program.lastMessage().c_str());
        QVERIFY(Field(MAIN_CORE_CLK)->text().startsWith("450"));
        QVERIFY(before != 450.0);
    }

    // Group 0 out of range: "Sync with 1st" copies nothing.
    void syncRefusesOutOfRange() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        const QString other = Field(MemClkCtl[3])->text();
        TypeAndTab(MemClkCtl[0], "700");
        program.clearDialogs();
        program.answer(true);
        QVERIFY(program.click(MAIN_SYNC));
        QCOMPARE(program.dialogs.count("confirm"), 0);
        QVERIFY(program.lastMessage().rfind("Out of range|", 0) == 0);
        QCOMPARE(Field(MemClkCtl[3])->text(), other);
    }

    // Three notches over group 5's core field: nothing changes until the field has the focus.
    void wheelNeedsFocus() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QDoubleSpinBox* f = Field(CoreClkCtl[5]);
        QVERIFY(f->isEnabled());
        Field(CoreClkCtl[0])->setFocus();
        QVERIFY(!f->hasFocus());
        const QString before = f->text();
        Wheel(f, 3);
        QCOMPARE(f->text(), before);
        QVERIFY(!f->font().bold());
        QVERIFY(!program.title().startsWith('*'));
        f->setFocus();
        Wheel(f, 3);
        QVERIFY(f->text() != before);
        QTest::keyClick(f, Qt::Key_Tab);
        QVERIFY(f->font().bold());
        QVERIFY(program.title().startsWith('*'));
        QCOMPARE(f->focusPolicy(), Qt::StrongFocus);
    }
};

QTEST_MAIN(CarefulFieldsTest)
#include "careful_fields_test.moc"
