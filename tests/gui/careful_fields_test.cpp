// Numbers in the real window: a typed value outside a field's range (a clock, an
// identification word, a memory type) stays as typed, is shown as invalid and blocks every
// command that would save, program or compare it until it is mended; the wheel changes only
// the field with the focus; the marks follow the keys as they are typed, and a value typed is
// one edit, as are steps on in one field.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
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
QAbstractSpinBox* AnyField(int id) { return tarnell::fixtures::Ctrl<QAbstractSpinBox>(id); }

// Selects the field's text as a user does (a click into it, Ctrl+A) and types.
void TypeOver(int id, const QString& text) {
    QAbstractSpinBox* f = AnyField(id);
    f->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, text);
}

// The same, leaving the field with Tab.
void TypeAndTab(int id, const QString& text) {
    TypeOver(id, text);
    QTest::keyClick(AnyField(id), Qt::Key_Tab);
}

int Dimmed(int id) {
    int v = -1;
    GetCtrlAttribute(mp, id, ATTR_DIMMED, &v);
    return v;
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

// One step on a field with the focus, as a user makes it: u and d the arrow keys, U and D the
// Page keys, w and W a notch of the wheel up and down.
void Step(QAbstractSpinBox* f, QChar how) {
    switch (how.toLatin1()) {
        case 'u': QTest::keyClick(f, Qt::Key_Up); break;
        case 'd': QTest::keyClick(f, Qt::Key_Down); break;
        case 'U': QTest::keyClick(f, Qt::Key_PageUp); break;
        case 'D': QTest::keyClick(f, Qt::Key_PageDown); break;
        case 'w': Wheel(f, 1); break;
        case 'W': Wheel(f, -1); break;
        default: QFAIL("no such step");
    }
}

// Steps on a field, each of which must change what it shows; the text after the last.
QString Steps(QAbstractSpinBox* f, const QString& how) {
    for (QChar c : how) {
        const QString before = f->text();
        Step(f, c);
        if (f->text() == before) qWarning("step %c left %s as it was", c.toLatin1(), qPrintable(before));
    }
    return f->text();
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

        // Shown as invalid from the key that takes it outside, before the field takes it.
        TypeOver(field, typed);
        QVERIFY2(Field(field)->toolTip().contains("Out of range"), qPrintable(Field(field)->toolTip()));
        QCOMPARE(Field(field)->styleSheet().isEmpty(), false);
        QTest::keyClick(Field(field), Qt::Key_Tab);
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
        // On the way to 210 in a field from 80, "2" and "21" are not shown as invalid; past the
        // top, 450 is at once.
        TypeOver(MAIN_CORE_CLK, "2");
        QVERIFY2(!Field(MAIN_CORE_CLK)->toolTip().contains("Out of range"), qPrintable(Field(MAIN_CORE_CLK)->toolTip()));
        QTest::keyClicks(Field(MAIN_CORE_CLK), "1");
        QVERIFY(!Field(MAIN_CORE_CLK)->toolTip().contains("Out of range"));
        TypeOver(MAIN_CORE_CLK, "450");
        QVERIFY2(Field(MAIN_CORE_CLK)->toolTip().contains("Out of range: 450.000 MHz"),
                 qPrintable(Field(MAIN_CORE_CLK)->toolTip()));
        QTest::keyClick(Field(MAIN_CORE_CLK), Qt::Key_Tab);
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

    // The hexadecimal fields: a word typed past 0xFFFF keeps its last digit, and nothing is
    // saved or compared until it is mended.
    void hexOutOfRangeIsKept_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("mended");  // a value the field then takes and a save writes
        QTest::newRow("ID word 1, 12345") << int(MAIN_ID1) << "12345" << "0x12345" << "The first identification word"
                                          << 0xBEEF;
        QTest::newRow("ID word 2, FFFFF") << int(MAIN_ID2) << "FFFFF" << "0xFFFFF" << "The second identification word"
                                          << 0xFFFF;
        QTest::newRow("device id, abcde") << int(MAIN_DEVICE_ID) << "abcde" << "0xABCDE" << "The PCI device id" << 0x0151;
        QTest::newRow("group 3 memory type, 10000") << MemTypeCtl[3] << "10000" << "0x10000" << "The memory type of group 3"
                                                    << 0;
        QTest::newRow("group 15 memory type, 1234567") << MemTypeCtl[15] << "1234567" << "0x1234567"
                                                      << "The memory type of group 15" << 0x7A;
    }
    void hexOutOfRangeIsKept() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, named);
        QFETCH(int, mended);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QAbstractSpinBox* f = AnyField(field);
        QVERIFY(f->isEnabled());

        TypeOver(field, typed);
        QVERIFY2(f->toolTip().contains("Out of range"), qPrintable(f->toolTip()));  // before Tab already
        QTest::keyClick(f, Qt::Key_Tab);
        QCOMPARE(f->text(), shown);
        QCOMPARE(OutOfRange(field), 1);
        QVERIFY2(f->toolTip().contains("Out of range: " + shown + " is outside 0x0000 to 0xFFFF"), qPrintable(f->toolTip()));
        QVERIFY(f->font().bold());  // an edit, marked as such

        // Ctrl+S: no file dialog, a message naming the field, its value and range; nothing written.
        const std::string out = program.file("out.rom");
        fs::remove(out);
        program.clearDialogs();
        program.chooseFile(out);
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program.dialogs.count("file"), 0);
        QCOMPARE(QString::fromStdString(program.lastMessage()),
                 "Out of range|" + named + " holds " + shown +
                     ", outside its range of 0x0000 to 0xFFFF.\nNothing was saved: mend the field first.");
        QVERIFY(!fs::exists(out));
        QCOMPARE(f->text(), shown);
        QVERIFY(f->hasFocus());

        // Compare with file: the comparison would show a word no save can write; none is made.
        program.clearDialogs();
        program.chooseFile(program.file("in.rom"));
        QVERIFY(program.chooseFromMenu(MAIN_OPEN_MORE, QString::fromUtf8("&Compare with file…")).size() > 0);
        QCOMPARE(program.dialogs.count("file"), 0);
        QCOMPARE(program.dialogs.count("text"), 0);
        QVERIFY2(program.lastMessage().find("Nothing was compared") != std::string::npos, program.lastMessage().c_str());

        // Mended: the save goes through.
        TypeAndTab(field, QString::number(mended, 16));
        QCOMPARE(OutOfRange(field), 0);
        QVERIFY(!f->toolTip().contains("Out of range"));
        program.clearDialogs();
        program.chooseFile(out);
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program.dialogs.count("file"), 1);
        QVERIFY(fs::exists(out));
        QVERIFY(program.open(out));
        QCOMPARE(qobject_cast<QSpinBox*>(f)->value(), mended);
    }

    // A hexadecimal field out of range: the up arrow and the wheel bring it no further out.
    void hexArrowsStayInRange() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        auto* f = qobject_cast<QSpinBox*>(AnyField(MemTypeCtl[2]));
        TypeAndTab(MemTypeCtl[2], "FFFF");
        f->setFocus();
        QTest::keyClick(f, Qt::Key_Up);
        Wheel(f, 2);
        QCOMPARE(f->value(), 0xFFFF);
        QCOMPARE(OutOfRange(MemTypeCtl[2]), 0);
        QCOMPARE(f->text(), QString("0xFFFF"));
    }

    // Group 0 out of range: "Sync with 1st" copies nothing.
    void syncRefusesOutOfRange_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("other");
        QTest::newRow("memory clock, 700") << MemClkCtl[0] << "700" << MemClkCtl[3];
        QTest::newRow("memory type, 10000") << MemTypeCtl[0] << "10000" << MemTypeCtl[3];
    }
    void syncRefusesOutOfRange() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, other);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        const QString before = AnyField(other)->text();
        TypeAndTab(field, typed);
        program.clearDialogs();
        program.answer(true);
        QVERIFY(program.click(MAIN_SYNC));
        QCOMPARE(program.dialogs.count("confirm"), 0);
        QVERIFY(program.lastMessage().rfind("Out of range|", 0) == 0);
        QCOMPARE(AnyField(other)->text(), before);
    }

    // The marks follow the keys: "210" typed into a core field, with no Enter or Tab, is bold
    // and puts "*" in the title at once; the field takes the value only when a command needs
    // it, and Ctrl+Z takes the whole value back in one step.
    void marksFollowTyping() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QDoubleSpinBox* f = Field(CoreClkCtl[1]);
        const QString opened = f->text();
        const double value = f->value();
        QVERIFY(!program.title().startsWith('*'));

        TypeOver(CoreClkCtl[1], "2");
        QVERIFY(f->font().bold());  // the first key already makes another value
        QTest::keyClicks(f, "10");
        QCOMPARE(f->text(), QString("210"));
        QVERIFY(f->font().bold());
        QVERIFY2(program.title().startsWith('*'), qPrintable(program.title()));
        QCOMPARE(Dimmed(MAIN_UNDO), 0);  // Ctrl+Z can take it back
        QCOMPARE(f->value(), value);      // not taken yet
        QVERIFY(f->hasFocus());

        // Typed back to the image's own value: no mark, no "*".
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f, opened);
        QVERIFY(!f->font().bold());
        QVERIFY(!program.title().startsWith('*'));
        QCOMPARE(Dimmed(MAIN_UNDO), 1);

        // 210 again, then Ctrl+Z: the value typed goes in one step, and nothing is left to undo.
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f, "210");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->text(), opened);
        QCOMPARE(f->value(), value);
        QVERIFY(!f->font().bold());
        QVERIFY(!program.title().startsWith('*'));
        QCOMPARE(Dimmed(MAIN_UNDO), 1);
        // Redo brings the whole value back, as one edit too.
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(f->value(), 210.0);
        QVERIFY(f->font().bold());
        QCOMPARE(Dimmed(MAIN_REDO), 1);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->value(), value);
    }

    // A hexadecimal field marks as it is typed too, takes the value only once (one edit, which
    // Ctrl+Z takes back whole), and the save takes what it shows.
    void hexMarksFollowTypingAndTheSaveTakesIt() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        auto* f = qobject_cast<QSpinBox*>(AnyField(MemTypeCtl[4]));
        const int opened = f->value();
        TypeOver(MemTypeCtl[4], "7A");
        QVERIFY(f->font().bold());
        QVERIFY(program.title().startsWith('*'));
        QCOMPARE(f->value(), opened);  // not taken yet
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->value(), opened);
        QCOMPARE(f->text(), QString("0x%1").arg(opened, 4, 16, QChar('0')).toUpper().replace("0X", "0x"));
        QVERIFY(!f->font().bold());
        QCOMPARE(Dimmed(MAIN_UNDO), 1);  // one step took it all

        TypeOver(MemTypeCtl[4], "7A");
        const std::string out = program.file("typed.rom");
        program.chooseFile(out);
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QVERIFY(fs::exists(out));
        QVERIFY(!program.title().startsWith('*'));
        QVERIFY(!f->font().bold());
        QVERIFY(program.open(out));
        QCOMPARE(f->value(), 0x7A);
    }

    // Steps on one field, by the arrow and Page keys and by the wheel (the field has the
    // focus), are one edit: one Ctrl+Z puts back the value from before the first step, and
    // one redo the last stepped value.
    void stepsOnOneFieldAreOneEdit_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("steps");  // see Step
        QTest::newRow("core clock, ten up arrows") << CoreClkCtl[1] << "uuuuuuuuuu";
        QTest::newRow("memory clock, Page keys") << MemClkCtl[3] << "UUD";
        QTest::newRow("core clock, the wheel") << CoreClkCtl[4] << "wwwW";
        QTest::newRow("memory type, arrows and the wheel") << MemTypeCtl[2] << "uuwdu";
        QTest::newRow("device id, arrows") << int{MAIN_DEVICE_ID} << "uuu";
    }
    void stepsOnOneFieldAreOneEdit() {
        QFETCH(int, field);
        QFETCH(QString, steps);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QAbstractSpinBox* f = AnyField(field);
        const QString before = f->text();
        f->setFocus(Qt::MouseFocusReason);
        QVERIFY(f->hasFocus());
        QStringList shown;
        for (QChar c : steps) {
            Step(f, c);
            QVERIFY2(shown.isEmpty() ? f->text() != before : f->text() != shown.last(), qPrintable(f->text()));
            shown << f->text();
        }
        QVERIFY(shown.last() != before);
        QVERIFY(f->font().bold());
        QVERIFY(program.title().startsWith('*'));

        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->text(), before);
        QVERIFY(!f->font().bold());
        QVERIFY(!program.title().startsWith('*'));
        QCOMPARE(Dimmed(MAIN_UNDO), 1);  // the one undo took every step back
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(f->text(), shown.last());
        QCOMPARE(Dimmed(MAIN_REDO), 1);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->text(), before);
    }

    // Undo and redo put a value typed outside the range back as it was typed (still out of
    // range, still refused by Save), and what can be redone stays.
    void undoKeepsAValueOutOfRange() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        const QString mem = Field(MemClkCtl[0])->text(), core = Field(CoreClkCtl[0])->text();
        TypeAndTab(MemClkCtl[0], "700");
        TypeAndTab(CoreClkCtl[0], "250");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(Field(CoreClkCtl[0])->text(), core);
        QCOMPARE(Field(MemClkCtl[0])->text(), QString("700.00"));
        QCOMPARE(OutOfRange(MemClkCtl[0]), 1);
        QCOMPARE(Dimmed(MAIN_REDO), 0);
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(Field(CoreClkCtl[0])->text(), QString("250.00"));
        QCOMPARE(Field(MemClkCtl[0])->text(), QString("700.00"));
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(Field(MemClkCtl[0])->text(), mem);
        QCOMPARE(OutOfRange(MemClkCtl[0]), 0);
        QCOMPARE(Dimmed(MAIN_UNDO), 1);
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(Field(MemClkCtl[0])->text(), QString("700.00"));
        QCOMPARE(OutOfRange(MemClkCtl[0]), 1);
    }

    // A step starts from what the field shows: a value typed and not yet taken (no Enter), then
    // an arrow key or the wheel, moves on from the typed value, which Undo then takes back
    // apart from the step.
    void aStepStartsFromTheTypedValue_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("taken");  // a value typed and taken (Tab) first, if any
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("undone");  // after one Undo: the typed value, kept as typed
        QTest::newRow("core clock, up arrow") << CoreClkCtl[2] << "" << "150" << "u" << "150.01" << "150.00";
        QTest::newRow("core clock, the wheel down") << CoreClkCtl[2] << "" << "150" << "WW" << "149.98" << "150.00";
        QTest::newRow("memory type, up arrow") << MemTypeCtl[6] << "" << "7A" << "uu" << "0x007C" << "0x007A";
        QTest::newRow("above the range, down arrow: the top") << MemClkCtl[1] << "" << "700" << "d" << "655.35" << "700.00";
        QTest::newRow("at the top, typed lower, up arrow") << MemClkCtl[1] << "655.35" << "300" << "u" << "300.01"
                                                           << "300.00";
        QTest::newRow("hex at the top, typed lower, up") << MemTypeCtl[6] << "FFFF" << "10" << "u" << "0x0011" << "0x0010";
    }
    void aStepStartsFromTheTypedValue() {
        QFETCH(int, field);
        QFETCH(QString, taken);
        QFETCH(QString, typed);
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        QFETCH(QString, undone);
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QAbstractSpinBox* f = AnyField(field);
        if (!taken.isEmpty()) TypeAndTab(field, taken);
        const QString opened = f->text();
        TypeOver(field, typed);
        QCOMPARE(Steps(f, steps), shown);
        QCOMPARE(OutOfRange(field), 0);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->text(), undone);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(f->text(), opened);
    }

    // Where the steps of one edit end: a step on another field, the focus leaving the field, or
    // a command; steps back to where they started leave no edit; the wheel over a field without
    // the focus makes none.
    void stepsEndAtAnotherFieldTheFocusOrACommand() {
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes()));
        QAbstractSpinBox* a = AnyField(CoreClkCtl[1]);
        QAbstractSpinBox* b = AnyField(MemClkCtl[1]);
        const QString a0 = a->text(), b0 = b->text();

        // A step on field A, then on field B: two edits.
        a->setFocus(Qt::MouseFocusReason);
        const QString a2 = Steps(a, "uu");
        b->setFocus(Qt::MouseFocusReason);
        const QString b2 = Steps(b, "uw");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(b->text(), b0);
        QCOMPARE(a->text(), a2);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a0);
        QCOMPARE(Dimmed(MAIN_UNDO), 1);
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QVERIFY(program.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(a->text(), a2);
        QCOMPARE(b->text(), b2);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(Dimmed(MAIN_UNDO), 1);

        // A, B, A again: three edits.
        a->setFocus(Qt::MouseFocusReason);
        const QString a1 = Steps(a, "u");
        b->setFocus(Qt::MouseFocusReason);
        Steps(b, "d");
        a->setFocus(Qt::MouseFocusReason);
        Steps(a, "u");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a1);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(b->text(), b0);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a0);

        // Steps, Tab away and back, more steps: two edits.
        a->setFocus(Qt::MouseFocusReason);
        QCOMPARE(Steps(a, "u"), a1);
        QTest::keyClick(a, Qt::Key_Tab);
        QVERIFY(!a->hasFocus());
        a->setFocus(Qt::MouseFocusReason);
        Steps(a, "u");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a1);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a0);

        // Steps, a command (Save, its dialog cancelled), more steps: two edits.
        QCOMPARE(Steps(a, "u"), a1);
        program.clearDialogs();
        program.chooseFile("");
        QVERIFY(program.press(QKeySequence("Ctrl+S")));
        QCOMPARE(program.dialogs.count("file"), 1);
        QVERIFY(a->hasFocus());
        Steps(a, "w");
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a1);
        QVERIFY(program.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(a->text(), a0);
        QCOMPARE(Dimmed(MAIN_UNDO), 1);

        // Up and down again: the field as opened, and nothing to undo.
        QCOMPARE(Steps(a, "uUDd"), a0);
        QCOMPARE(Dimmed(MAIN_UNDO), 1);
        QVERIFY(!program.title().startsWith('*'));

        // The wheel over B, which has no focus: no step, no edit.
        QVERIFY(!b->hasFocus());
        Wheel(b, 2);
        QCOMPARE(b->text(), b0);
        QCOMPARE(Dimmed(MAIN_UNDO), 1);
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
