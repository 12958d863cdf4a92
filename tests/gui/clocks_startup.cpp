// The clock side of start-up in the program's own start-up routine, on the simulated card.
#include <QDoubleSpinBox>
#include <QtTest>

#include <memory>

#include "app/callbacks.h"
#include "app/clock_cmds.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/cardregs.h"
#include "hw/physmem.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::Dimmed;
using tarnell::fixtures::TempDir;

namespace {

// Empty when the control is no spin box, so a comparison with an expected clock fails instead of
// dereferencing null.
QString Shown(int ctrl) {
    auto* s = qobject_cast<QDoubleSpinBox*>(rte::CtrlWidget(mp, ctrl));
    return s ? s->text() : QString();
}

}  // namespace

// Each test calls start() with an image and arguments, then checks the returned code, the globals,
// the panel and the card's recorded operations. Here 0 comes back when start-up goes on to the
// window and 1 when clock arguments have been carried out.
class ClocksStartup : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
    TempDir dir_;
    // Borrowed: start() hands ownership to the program along with the ports.
    hw::SimCard* card_ = nullptr;

    // `tarnell ARGS` where the card's video BIOS area holds image and its ports are a new
    // simulated card: what the start-up returned.
    int start(const ImageBuilder& image, std::vector<std::string> args) {
        const std::string rom = dir_.file("card.rom");
        // A code no test expects, so a failed write shows up in the caller's comparison.
        if (!image.writeFile(rom)) return -99;
        auto c = std::make_unique<hw::SimCard>(14318);
        card_ = c.get();
        // Recording must begin before the start-up, or its own port accesses would be missed.
        card_->recordOps(true);
        program_.start({.cardImage = rom, .args = std::move(args), .show = false, .cardPorts = std::move(c)});
        return program_.startResult();
    }

private slots:
    void unsupportedImageDropsTheClocksAndDimsTheControls() {
        QCOMPARE(start(ImageBuilder::GeForce2().device(0x0170).fixChecksum(), {"c=200", "m=166"}), 0);
        QCOMPARE(CanChangeClocks, 0);
        for (int id : LiveClockControls) QCOMPARE(Dimmed(id), 1);
        QVERIFY(card_->ops().empty());
        QVERIFY(dialogs_.shown.empty());
        // The set-clocks command then asks nothing and touches nothing.
        SetNewClocks(mp, MAIN_SET_CLOCKS, EVENT_COMMIT, nullptr, 0, 0);
        QVERIFY(dialogs_.shown.empty());
        QVERIFY(card_->ops().empty());
    }

    void supportedImageShowsTheClocks() {
        QCOMPARE(start(ImageBuilder::GeForce2().fixChecksum(), {}), 0);
        QCOMPARE(CanChangeClocks, 1);
        QCOMPARE(hw::baseport, uint16_t(0x3D4));
        // Core word 0x6E09 means 14,318 kHz * 110 / 9 = 174,997 kHz, the fraction dropped.
        QCOMPARE(Shown(MAIN_CORE_CLK), QString("174.997"));
        QCOMPARE(Shown(MAIN_MEM_CLK), QString("166.088"));
        for (int id : LiveClockControls) QCOMPARE(Dimmed(id), 0);
        // Reading also writes ports, for the index and the lock, so only register writes can be
        // expected to be absent.
        QVERIFY(card_->registerWrites().empty());
    }

    void clockArgumentsProgramBothAndEnd() {
        QCOMPARE(start(ImageBuilder::GeForce2().fixChecksum(), {"m=183"}), 1);
        QCOMPARE(card_->reg(hw::kRegMemPll), hw::CalcMemPLL(183000, 14318).word());
        // The core was not named, so its word is worked out anew from the 174,997 kHz read at
        // start-up.
        QCOMPARE(card_->reg(hw::kRegCorePll), hw::CalcCorePLL(174997, 14318).word());
        QVERIFY(dialogs_.shown.empty());  // nothing is asked
    }
};

// The panel's widgets need a full QApplication.
QTEST_MAIN(ClocksStartup)
#include "clocks_startup.moc"
