// Commands started from the keyboard, through the real panel file and widgets: a value typed
// into a field and not yet confirmed (no Enter, the focus still in the field) is what the
// command reads, whether it is started by its shortcut or by its mnemonic, neither of which
// moves the focus.
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/callbacks.h"
#include "app/clock_cmds.h"
#include "app/clock_state.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "hw/cardregs.h"
#include "hw/physmem.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "image/decode.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;

namespace {

QAbstractSpinBox* Field(int id) {
    auto* w = qobject_cast<QAbstractSpinBox*>(rte::CtrlWidget(mp, id));
    if (!w) qFatal("control %d is missing or not a numeric field", id);
    return w;
}

// Types text over a field's value and stays in the field: no Enter, no focus change.
void TypeAndStay(int id, const QString& text) {
    QAbstractSpinBox* f = Field(id);
    f->setFocus();
    f->selectAll();
    if (text.isEmpty()) QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, text);
    QVERIFY(QApplication::focusWidget() == f);
}

// Presses a key sequence as a user does, at the widget holding the focus.
void Press(const QKeySequence& keys) {
    QWidget* at = QApplication::focusWidget();
    QVERIFY(at);
    QTest::keySequence(at, keys);
}

}  // namespace

class CommandsByKey : public QObject {
    Q_OBJECT

    fx::Program program;
    rte::ScriptedDialogs& dialogs = program.dialogs;
    TempDir tmp;
    hw::SimCard* card = nullptr;

    void openImage(const ImageBuilder& b) {
        const std::string in = tmp.file("in.rom");
        QVERIFY(b.writeFile(in));
        dialogs.files = {in};
        QTest::mouseClick(qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_OPEN)), Qt::LeftButton);
        QCOMPARE(dialogs.count("message"), 0);
        dialogs.shown.clear();
    }

private slots:
    void initTestCase() {
        // A supported card on the simulated ports, as start-up finds it.
        const std::string rom = tmp.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
        auto c = std::make_unique<hw::SimCard>(14318);
        card = c.get();
        QVERIFY2(program.start({.cardImage = rom, .cardPorts = std::move(c)}), program.why());
        for (int id : LiveClockControls) QCOMPARE(fx::Dimmed(id), 0);
    }
    void init() { program.clearDialogs(); }

    // The save, by Ctrl+S and by its mnemonic, with the value still being typed in a clock
    // field, a memory type field or an identification word.
    void saveReadsTheTypedValue_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Ctrl+S, core clock") << QKeySequence("Ctrl+S") << CoreClkCtl[0] << "250";
        QTest::newRow("Alt+S, core clock") << QKeySequence("Alt+S") << CoreClkCtl[0] << "250";
        QTest::newRow("Ctrl+S, memory type") << QKeySequence("Ctrl+S") << MemTypeCtl[0] << "ABCD";
        QTest::newRow("Alt+S, identification word") << QKeySequence("Alt+S") << int(MAIN_ID1) << "ABCD";
    }
    void saveReadsTheTypedValue() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, field);
        QFETCH(QString, typed);
        const ImageBuilder b = ImageBuilder::GeForce2(true);
        openImage(b);
        TypeAndStay(field, typed);
        const std::string out = tmp.file("out.rom");
        std::filesystem::remove(out);
        dialogs.files = {out};
        Press(keys);
        QTRY_VERIFY(std::filesystem::exists(out));
        QCOMPARE(dialogs.count("message"), 0);

        // The file holds what the field shows.
        ImageBuilder want = b;
        if (field == CoreClkCtl[0]) {
            QCOMPARE(Field(field)->text(), QString("250.00"));
            want.put16(fx::kCoreListHdr + 12, 25000);
        } else if (field == MemTypeCtl[0]) {
            QCOMPARE(Field(field)->text(), QString("0xABCD"));
            want.put16(fx::kMemInit, 0xABCD);
        } else {
            QCOMPARE(Field(field)->text(), QString("0xABCD"));
            want.put16(0x54, 0xABCD);
        }
        QCOMPARE(ReadBytes(out), fx::WithChecksum(want.bytes()));
    }

    // Sync groups by its mnemonic copies the value being typed into group 0.
    void syncReadsTheTypedValue() {
        openImage(ImageBuilder::GeForce2(true));
        TypeAndStay(CoreClkCtl[0], "222.22");
        dialogs.confirmAnswers = {1};
        Press(QKeySequence("Alt+Y"));
        QTRY_COMPARE(dialogs.count("confirm"), 1);
        for (int g = 1; g < 16; ++g) QCOMPARE(static_cast<QDoubleSpinBox*>(Field(CoreClkCtl[g]))->value(), 222.22);
    }

    // Set clocks by its mnemonic programs the card at the clocks being typed.
    void setClocksReadsTheTypedValue_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("core clock") << int(MAIN_CORE_CLK);
        QTest::newRow("memory clock") << int(MAIN_MEM_CLK);
    }
    void setClocksReadsTheTypedValue() {
        QFETCH(int, field);
        GetCurrentClocks();  // the card's own clocks in both fields
        const uint32_t coreBefore = card->reg(hw::kRegCorePll), memBefore = card->reg(hw::kRegMemPll);
        TypeAndStay(field, "210");
        dialogs.confirmAnswers = {1};
        dialogs.countdownAnswers = {1};  // keep the new clocks
        Press(QKeySequence("Alt+C"));
        QTRY_COMPARE(dialogs.count("confirm"), 1);
        if (field == MAIN_CORE_CLK) {
            QCOMPARE(card->reg(hw::kRegCorePll), hw::CalcCorePLL(210000, 14318).word());
            QVERIFY(card->reg(hw::kRegCorePll) != coreBefore);
        } else {
            QCOMPARE(card->reg(hw::kRegMemPll), hw::CalcMemPLL(210000, 14318).word());
            QVERIFY(card->reg(hw::kRegMemPll) != memBefore);
        }
    }

    // Text the field cannot take goes back to its value, and the command reads that value.
    void textTheFieldRefusesIsNotRead() {
        const ImageBuilder b = ImageBuilder::GeForce2(true);
        openImage(b);
        const QString shown = Field(CoreClkCtl[0])->text();
        TypeAndStay(CoreClkCtl[0], "");  // an empty field
        const std::string out = tmp.file("same.rom");
        std::filesystem::remove(out);
        dialogs.files = {out};
        Press(QKeySequence("Ctrl+S"));
        QTRY_VERIFY(std::filesystem::exists(out));
        QCOMPARE(Field(CoreClkCtl[0])->text(), shown);
        QCOMPARE(ReadBytes(out), fx::WithChecksum(b.bytes()));
    }
};

QTEST_MAIN(CommandsByKey)
#include "commands_by_key.moc"
