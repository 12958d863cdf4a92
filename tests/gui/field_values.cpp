// What the main window's fields hold and say, through the real panel file and widgets: every
// byte of a sign-on box survives an edit, a read-only box says why, a dimmed field keeps its
// value, the GeForce3 memory field holds only what its word can, and the identification line
// can be read whole.
#include <QAbstractButton>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <filesystem>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "hw/physmem.h"
#include "image/info.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::Ctrl;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Line(Bytes s) {
    s.insert(s.end(), {0x0D, 0x0A, 0x00});
    return s;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

}  // namespace

class FieldValues : public QObject {
    Q_OBJECT

    fx::Program program;
    rte::ScriptedDialogs& dialogs = program.dialogs;
    TempDir tmp;

    void open(const Bytes& bytes) {
        const std::string p = tmp.file("in.rom");
        QVERIFY(fx::WriteBytes(p, bytes));
        dialogs.files = {p};
        QTest::mouseClick(Ctrl<QAbstractButton>(MAIN_OPEN), Qt::LeftButton);
        QCOMPARE(dialogs.count("message"), 0);
    }
    Bytes save() {
        const std::string out = tmp.file("out.rom");
        std::filesystem::remove(out);
        dialogs.files = {out};
        QTest::mouseClick(Ctrl<QAbstractButton>(MAIN_SAVE), Qt::LeftButton);
        if (dialogs.count("message") != 0) qWarning("%s", dialogs.lastMessage()->text.c_str());
        return ReadBytes(out);
    }

private slots:
    void initTestCase() {
        QVERIFY2(program.start(), program.why());
    }
    void init() { program.clearDialogs(); }

    // A box holding every byte 0x01 to 0xFF: a character typed and deleted, saved, gives
    // the same bytes (0xFF, shown as a no-break space, stays 0xFF).
    void everyByteSurvivesAnEdit() {
        Bytes low, high;
        for (int v = 0x01; v <= 0x7F; ++v) low.push_back(static_cast<uint8_t>(v));
        for (int v = 0x80; v <= 0xFF; ++v) high.push_back(static_cast<uint8_t>(v));
        const Bytes area = Cat({Line(low), Line(high)});
        const ImageBuilder b = ImageBuilder::GeForce2().putBytes(fx::kInfo1, Bytes(300, 0))
                                   .infoArea(area, static_cast<uint16_t>(area.size()));
        open(b.bytes());
        auto* box = Ctrl<QPlainTextEdit>(MAIN_INFO1);
        QVERIFY(!box->isReadOnly());
        box->setFocus();
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, "x");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(Info1changed, 1);
        QCOMPARE(save(), fx::WithChecksum(b.bytes()));
    }

    // A no-break space typed or pasted is byte 0xFF.
    void noBreakSpaceTypedOrPastedIsFF() {
        open(ImageBuilder::GeForce2().infoArea(fx::ExampleInfoAreas(), 22).bytes());
        auto* box = Ctrl<QPlainTextEdit>(MAIN_INFO1);
        box->setFocus();
        box->selectAll();
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(QChar(0x00A0)), Qt::NoModifier);
        QTest::keyClicks(box, "A");
        QGuiApplication::clipboard()->setText(QString::fromUtf8("B\u00a0C"));
        QTest::keySequence(box, QKeySequence::Paste);
        QCOMPARE(box->document()->toRawText(), QString::fromUtf8("\u00a0AB\u00a0C"));
        const Bytes saved = save();
        QVERIFY(saved.size() > size_t(fx::kInfo1 + 7));
        const Bytes want = {0xFF, 'A', 'B', 0xFF, 'C', 0x0D, 0x0A};
        QCOMPARE(Bytes(saved.begin() + fx::kInfo1, saved.begin() + fx::kInfo1 + 7), want);
    }

    // A read-only box keeps the status line's text and says why in its tooltip; an editable
    // box's tooltip says nothing of the kind.
    void readOnlyBoxesSayWhy() {
        // Area 1 of 19 bytes: the decode moves it to the CR behind "KLMNOP" (21), its lines
        // then take 22; no area 2 behind it.
        open(ImageBuilder::GeForce2().infoArea(fx::ExampleInfoAreas(), 19).bytes());
        QCOMPARE(Ctrl<QLabel>(MAIN_STATUS)->text(), QString("All text are read only!"));
        const QString tip1 = Ctrl<QPlainTextEdit>(MAIN_INFO1)->toolTip();
        const QString tip2 = Ctrl<QPlainTextEdit>(MAIN_INFO2)->toolTip();
        QVERIFY2(tip1.startsWith("Sign-on text of info area 1"), qPrintable(tip1));
        QVERIFY2(tip1.endsWith("Read only: Its strings take 22 bytes when written back (each with CR, LF and a 0 "
                               "byte), 1 more than the 21 bytes of area 1."),
                 qPrintable(tip1));
        QVERIFY2(tip2.contains("Read only: "), qPrintable(tip2));

        // The next image's editable boxes drop the reason again.
        open(ImageBuilder::GeForce2().infoArea(fx::ExampleInfoAreas(), 22).bytes());
        QCOMPARE(Ctrl<QLabel>(MAIN_STATUS)->text(), QString(""));
        QCOMPARE(Ctrl<QPlainTextEdit>(MAIN_INFO1)->toolTip(), QString("Sign-on text of info area 1, one string per line"));
        QCOMPARE(Ctrl<QPlainTextEdit>(MAIN_INFO2)->toolTip(), QString("Sign-on text of info area 2, one string per line"));
    }

    // A dimmed field that this image gives no value keeps the value it holds, also when the
    // image's range is narrower.
    void dimmedFieldsKeepTheirValue() {
        open(ImageBuilder::GeForce3().gf3MemWord(65535).bytes());
        auto* mem0 = Ctrl<QDoubleSpinBox>(MemClkCtl[0]);
        QCOMPARE(mem0->text(), QString("1310.70"));
        // A GeForce2 image of the newer layout without clock lists dims every clock field.
        open(ImageBuilder::GeForce2(true).put32(fx::kCoreListHdr, 0).put32(fx::kMemListHdr, 0).bytes());
        QVERIFY(!mem0->isEnabled());
        // It shows no number of the image before, and says why; the value stays for a save.
        QCOMPARE(mem0->text(), QString());
        QCOMPARE(mem0->value(), 1310.70);
        QVERIFY2(mem0->toolTip().contains("no clock lists were found"), qPrintable(mem0->toolTip()));
        // An image that gives the field a value brings its own range again.
        open(ImageBuilder::GeForce2(true).bytes());
        QVERIFY(mem0->isEnabled());
        double max = 0;
        GetCtrlAttribute(mp, MemClkCtl[0], ATTR_MAX_VALUE, &max);
        QCOMPARE(max, 655.35);
    }

    // The GeForce3 memory field steps by 0.02 MHz and, on leaving it, shows what its word
    // will hold; that is what the saved image holds.
    void geforce3MemoryFieldHoldsWholeSteps_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("183.33") << "183.33" << "183.34";
        QTest::newRow("183.31") << "183.31" << "183.32";
        QTest::newRow("183.32") << "183.32" << "183.32";
        QTest::newRow("0.01") << "0.01" << "0.02";
        QTest::newRow("1310.69") << "1310.69" << "1310.70";
    }
    void geforce3MemoryFieldHoldsWholeSteps() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        open(ImageBuilder::GeForce3().gf3MemWord(14000).bytes());
        auto* mem0 = Ctrl<QDoubleSpinBox>(MemClkCtl[0]);
        mem0->setFocus();
        mem0->selectAll();
        QTest::keyClicks(mem0, typed);
        rte::CtrlWidget(mp, MAIN_ID1)->setFocus(Qt::TabFocusReason);  // leave the field
        QCOMPARE(mem0->text(), shown);
        const Bytes saved = save();
        QVERIFY(saved.size() > size_t(fx::kGf3MemWord + 1));
        const int word = saved[fx::kGf3MemWord] | saved[fx::kGf3MemWord + 1] << 8;
        QCOMPARE(QString::number(2.0 * word / 100.0, 'f', 2), shown);
    }
    void geforce3MemoryFieldStepsByTwoHundredths() {
        open(ImageBuilder::GeForce3().gf3MemWord(14000).bytes());
        auto* mem0 = Ctrl<QDoubleSpinBox>(MemClkCtl[0]);
        mem0->setFocus();
        QTest::keyClick(mem0, Qt::Key_Up);
        QCOMPARE(mem0->text(), QString("280.02"));
        QTest::keyClick(mem0, Qt::Key_Down);
        QTest::keyClick(mem0, Qt::Key_Down);
        QCOMPARE(mem0->text(), QString("279.98"));
        // The same field of a GeForce2 image holds hundredths again.
        open(ImageBuilder::GeForce2(true).bytes());
        mem0->setFocus();
        mem0->selectAll();
        QTest::keyClicks(mem0, "183.33");
        rte::CtrlWidget(mp, MAIN_ID1)->setFocus(Qt::TabFocusReason);
        QCOMPARE(mem0->text(), QString("183.33"));
        QTest::keyClick(mem0, Qt::Key_Up);
        QCOMPARE(mem0->text(), QString("183.34"));
    }

    // The identification line: its tooltip holds it whole, and it can be selected and copied.
    void identificationLineCanBeReadWhole() {
        const std::string product(150, 'P');
        open(ImageBuilder::GeForce2()
                 .putString(0x3000, "NVIDIA").putString(0x3010, "Vendor <b>").putString(0x3020, product)
                 .putString(0x3100, "Rev A").stringPointers(0x3000, 0x3010, 0x3020, 0x3100).bytes());
        const QString line = QString::fromStdString("OEM:NVIDIA, Vendor:Vendor <b>, Product:" + product + ", Rev A");
        auto* ident = Ctrl<QLineEdit>(MAIN_IDENT);
        QCOMPARE(ident->text(), line);
        QVERIFY(ident->fontMetrics().horizontalAdvance(line) > ident->width());  // cut off in the field
        QVERIFY2(ident->toolTip().endsWith(line), qPrintable(ident->toolTip()));
        QVERIFY(!Qt::mightBeRichText(ident->toolTip()));

        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(ident, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ident));
        QTest::keySequence(ident, QKeySequence::SelectAll);
        QCOMPARE(ident->selectedText(), line);
        QTest::keySequence(ident, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), line);
        // Still the image's line: the field takes no typing.
        QTest::keyClicks(ident, "x");
        QCOMPARE(ident->text(), line);
    }
};

QTEST_MAIN(FieldValues)
#include "field_values.moc"
