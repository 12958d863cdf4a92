// Signals while the card is read and set: sent at many points of a run on the simulated card,
// they never leave the card inside a register window sequence or between the core and memory
// writes of one change, and they are acted on right after.
#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QtTest>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/clock_state.h"
#include "hw/cardregs.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// Where the port operations of `tarnell c=90 m=183` on a new card may end: after SetBaseport
// (1), after the reading of both synthesizers (58 more), after each of the three timing
// registers (18 each), after the change of both clocks (202 more).
const std::vector<int> kCommandLineEnds = {1, 59, 77, 95, 113, 315};

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

// Plays a trace back on a new card (reads included, which change nothing).
hw::SimCard Replay(const std::vector<std::string>& trace) {
    hw::SimCard c;
    for (const std::string& l : trace) {
        std::istringstream in(l);
        std::string kind;
        unsigned port = 0, value = 0;
        in >> kind >> std::hex >> port >> value;
        if (kind == "out8") c.out8(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
        else if (kind == "out16") c.out16(static_cast<uint16_t>(port), static_cast<uint16_t>(value));
        else if (kind == "in8") c.in8(static_cast<uint16_t>(port));
        else c.in16(static_cast<uint16_t>(port));
    }
    return c;
}

// The window path's card and what the test's handler saw.
hw::SimCard* g_card = nullptr;
volatile long g_opsAtSignal = -1;
void OnUsr1(int) { g_opsAtSignal = static_cast<long>(g_card->ops().size()); }

}  // namespace

class ClockSignals : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;

private slots:
    void initTestCase() {
        QVERIFY2(program_.start(), program_.why());
        for (int id : LiveClockControls) SetCtrlAttribute(mp, id, ATTR_DIMMED, 0);
    }

    // `tarnell c=90 m=183`, with a signal sent right after port operation N for many N: the
    // program ends by that signal at the first point after N where no sequence is open.
    void commandLineRunEndsOnlyBetweenSequences() {
        TempDir dir;
        const std::string rom = dir.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(rom));
        const hw::SimCard before;
        const uint32_t oldCore = before.reg(hw::kRegCorePll), oldMem = before.reg(hw::kRegMemPll);
        const uint32_t newCore = hw::CalcCorePLL(90000, 14318).word();
        const uint32_t newMem = hw::CalcMemPLL(183000, 14318).word();

        std::vector<int> points;
        for (int n = 1; n <= 315; n += 4) points.push_back(n);
        for (int end : kCommandLineEnds) points.insert(points.end(), {end - 1, end, end + 1});
        const int sent[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM};

        // A few runs at a time.
        constexpr int kAtOnce = 6;
        for (size_t first = 0; first < points.size(); first += kAtOnce) {
            std::vector<std::unique_ptr<QProcess>> runs;
            std::vector<std::string> traces;
            for (size_t i = first; i < points.size() && i < first + kAtOnce; ++i) {
                const int n = points[i];
                if (n < 1) continue;
                traces.push_back(dir.file("trace" + std::to_string(i)));
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("QT_QPA_PLATFORM", "offscreen");
                env.insert("TARNELL_SIMULATE", QString::fromStdString(rom));
                env.insert("TARNELL_SIMULATE_TRACE", QString::fromStdString(traces.back()));
                env.insert("TARNELL_SIMULATE_SIGNAL", QString("%1:%2").arg(n).arg(sent[i % 5]));
                env.remove("TARNELL_SIMULATE_STATE");
                env.remove("TARNELL_SIMULATE_REF");
                auto p = std::make_unique<QProcess>();
                p->setProcessEnvironment(env);
                p->setProperty("point", n);
                p->setProperty("signal", sent[i % 5]);
                p->start(TARNELL_BIN, {"c=90", "m=183"});
                runs.push_back(std::move(p));
            }
            for (size_t r = 0; r < runs.size(); ++r) {
                QProcess& p = *runs[r];
                const int n = p.property("point").toInt();
                QVERIFY(p.waitForFinished(60000));
                const std::vector<std::string> trace = Lines(traces[r]);
                const int len = static_cast<int>(trace.size());
                const QByteArray where = QString("signal after operation %1, trace of %2").arg(n).arg(len).toLatin1();
                if (n > 315) {
                    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, where);
                    continue;
                }
                QVERIFY2(p.exitStatus() == QProcess::CrashExit, where);  // ended by the signal
                // Acted on right after: at the first end of a sequence from N on.
                int expected = 0;
                for (int end : kCommandLineEnds)
                    if (end >= n) { expected = end; break; }
                QVERIFY2(len == expected, where);
                // What the card was left with: the window as before, both clocks old or both new.
                const hw::SimCard card = Replay(trace);
                QVERIFY2(card.crtc(0x38) == before.crtc(0x38), where);
                QVERIFY2(card.windowAddress() == before.windowAddress(), where);
                const uint32_t core = card.reg(hw::kRegCorePll), mem = card.reg(hw::kRegMemPll);
                QVERIFY2((core == oldCore && mem == oldMem) || (core == newCore && mem == newMem), where);
            }
        }
    }

    // Set clocks in the window (the keep question left to time out, so the clocks go back),
    // with a signal sent to the thread that reaches the ports right after each of its port
    // operations: the program's handler runs only where no sequence is open, at the first such
    // point, and before the command returns. (A signal that another thread takes meanwhile
    // runs the handler there, which only asks the event loop to end; the unit tests of the
    // hold cover the signals without a handler.)
    void windowChangeIsNeverInterrupted() {
        // Where its port operations may end: after the words are read (58), after the change
        // (202 more), after the clocks (58) and each timing register (18) are read, after the
        // words are put back (202), after the clocks and timings are read again.
        const std::vector<long> ends = {58, 260, 318, 336, 354, 372, 574, 632, 650, 668, 686};
        struct sigaction sa {}, old {};
        sa.sa_handler = OnUsr1;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &old);
        for (long n = 1; n <= ends.back(); ++n) {
            auto c = std::make_unique<hw::SimCard>(14318);
            g_card = c.get();
            hw::InstallPorts(std::move(c));
            CanChangeClocks = 1;
            hw::SetBaseport();
            GetCurrentClocks();
            const uint32_t oldCore = g_card->reg(hw::kRegCorePll);
            g_card->recordOps(true);
            g_card->clearOps();
            dialogs_.shown.clear();
            dialogs_.confirmAnswers.assign({1});
            dialogs_.countdownAnswers.clear();
            tarnell::fixtures::Ctrl<QDoubleSpinBox>(MAIN_CORE_CLK)->setValue(90.0);
            g_opsAtSignal = -1;
            g_card->signalAfterOps(n, SIGUSR1, true);
            QTest::mouseClick(tarnell::fixtures::Ctrl<QAbstractButton>(MAIN_SET_CLOCKS), Qt::LeftButton);
            QCOMPARE(static_cast<long>(g_card->ops().size()), ends.back());
            const long expected = *std::lower_bound(ends.begin(), ends.end(), n);
            QVERIFY2(g_opsAtSignal == expected,
                     QString("signal after operation %1 handled after %2").arg(n).arg(g_opsAtSignal).toLatin1());
            QCOMPARE(g_card->reg(hw::kRegCorePll), oldCore);  // put back after the time-out
        }
        sigaction(SIGUSR1, &old, nullptr);
    }
};

QTEST_MAIN(ClockSignals)
#include "clock_signals.moc"
