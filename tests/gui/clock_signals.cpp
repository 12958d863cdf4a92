// Signals while the card is read and set: sent at many points of a run on the simulated card,
// they never leave the card inside a register window sequence or between the core and memory
// writes of one change, and they are acted on right after; the simulated card's state file then
// holds the state after the last complete sequence. And every ending of the program while new
// clocks wait for "Keep these clocks?" (every signal that can be caught, the display's
// connection lost, an exception out of the event loop, an abort) puts the old clocks back first.
#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/clock_cmds.h"
#include "app/clock_state.h"
#include "app/startup.h"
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

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream b;
    b << f.rdbuf();
    return b.str();
}

// The state file is the state after the last complete sequence: the trace played back (a new
// card when no sequence changed anything, and no file was written).
bool StateMatchesTrace(const std::string& statePath, const std::vector<std::string>& trace) {
    const std::string want = Replay(trace).formatState();
    if (!QFile::exists(QString::fromStdString(statePath))) return want == hw::SimCard().formatState();
    hw::SimCard fromFile;
    std::string why;
    return fromFile.loadStateFile(statePath, &why) && fromFile.formatState() == want;
}

// ---- The program as a child: the window's set-clocks command given and confirmed, then the
// keep question left open (the real dialog, its seconds made long), and the ending the parent
// asks for.

// Answers the confirmation yes and shows the real keep question, saying on standard output
// that it is open; "throw" and "abort" then end the program from an event handler.
class KeepQuestionLeftOpen : public rte::ScriptedDialogs {
public:
    std::string ending;
    int countdownConfirm(const rte::CountdownQuestion& q) override {
        std::printf("keep-question\n");
        std::fflush(stdout);
        if (ending == "throw") QTimer::singleShot(0, [] { throw std::runtime_error("thrown from an event handler"); });
        if (ending == "abort") QTimer::singleShot(0, [] { std::abort(); });
        return rte::QtDialogs().countdownConfirm(q);
    }
};

int AsTarnell(const std::string& ending) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    static KeepQuestionLeftOpen dialogs;
    dialogs.ending = ending;
    dialogs.confirmAnswers = {1};
    rte::SetCountdownSecond(std::chrono::seconds(20));
    char name[] = "tarnell";
    char* argv[] = {name, nullptr};
    return RunTarnell(1, argv, [] {
        rte::SetDialogProvider(&dialogs);
        tarnell::fixtures::Ctrl<QDoubleSpinBox>(MAIN_CORE_CLK)->setValue(90.0);
        QTimer::singleShot(0, [] {
            tarnell::fixtures::Ctrl<QAbstractButton>(MAIN_SET_CLOCKS)->click();
        });
    });
}

// The process id an X server wrote into a display's lock file, or 0.
qint64 LockHolder(const std::string& lock) {
    std::ifstream in(lock);
    long long pid = 0;
    return (in >> pid) ? pid : 0;
}

// True once a server listens on the socket: the file is there from bind(), before listen().
bool Accepts(const std::string& sock) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A display of its own: Xvfb on a display number nobody uses. Empty when none could start.
class OwnXServer {
public:
    OwnXServer() {
        for (int n = 90; n < 160 && display_.empty(); ++n) {
            const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(sock.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
            server_.start("Xvfb", {QString(":%1").arg(n), "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
            if (!server_.waitForStarted(5000)) return;
            // The number is ours only once our server holds its lock: another server may
            // have taken it between the check above and this start.
            for (int i = 0; i < 200 && server_.state() == QProcess::Running; ++i) {
                if (Accepts(sock) && LockHolder(lock) == server_.processId()) {
                    display_ = ":" + std::to_string(n);
                    break;
                }
                QTest::qWait(25);
            }
            if (display_.empty()) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
    }
    ~OwnXServer() { kill(); }
    const std::string& display() const { return display_; }
    void kill() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();  // as a server that dies does: every connection breaks at once
        server_.waitForFinished(10000);
    }

private:
    QProcess server_;
    std::string display_;
};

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
                env.insert("TARNELL_SIMULATE_STATE", QString::fromStdString(traces.back() + ".state"));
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
                // However the run ended, its state file is the state after its last complete
                // sequence.
                QVERIFY2(StateMatchesTrace(traces[r] + ".state", trace), where + ": the state file is not the card's");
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

    // While new clocks wait for "Keep these clocks?", every ending of the program that can be
    // caught first writes the old synthesizer words back through the same register sequence as
    // a change, then ends: as Exit does for SIGTERM, SIGINT and SIGHUP, by the signal itself for
    // every other signal, with exit code 1 when the display's connection breaks (a real X
    // server, killed), by SIGABRT for an exception out of the event loop and for an abort.
    void everyEndingPutsTheOldClocksBackFirst() {
        struct Ending {
            std::string name;
            int signal = 0;         // sent by the test; 0: none
            bool display = false;   // the X server is killed
            std::string inside;     // "throw" or "abort" from an event handler
            bool thenTerm = false;  // not an ending: the question stays, and SIGTERM is sent after it
        };
        std::vector<Ending> endings;
        const int catchable[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
                                 SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
        for (int sig : catchable) endings.push_back({std::string("SIG") + sigabbrev_np(sig), sig, false, ""});
        // Signals that end nothing: those whose default action is none (SIGCHLD, SIGCONT,
        // SIGURG, SIGWINCH), and SIGXFSZ, which the program ignores (a file-size limit fails a
        // write instead of ending it). The question stays open through them. (SIGTSTP, SIGTTIN
        // and SIGTTOU stop the program, and SIGCONT lets it go on: no ending either.)
        for (int sig : {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGXFSZ})
            endings.push_back({std::string("SIG") + sigabbrev_np(sig) + ", then SIGTERM", sig, false, "", true});
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
            endings.push_back({"SIGRTMIN+" + std::to_string(sig - SIGRTMIN), sig, false, ""});
        endings.push_back({"the X server killed", 0, true, ""});
        endings.push_back({"an exception out of the event loop", 0, false, "throw"});
        endings.push_back({"an abort", 0, false, "abort"});

        TempDir dir;
        const std::string rom = dir.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(rom));
        const hw::SimCard fresh;
        const hw::ClockWords old{fresh.reg(hw::kRegCorePll), fresh.reg(hw::kRegMemPll)};
        const uint32_t newCore = hw::CalcCorePLL(90000, 14318).word();
        // A window run's operations before the words go back: the start (the port base, the
        // clocks and timings read), the words read, the change, the clocks and timings read again.
        constexpr int kBeforeRevert = 113 + 58 + 202 + 112;
        constexpr int kReadAgain = 112;

        constexpr size_t kAtOnce = 6;
        for (size_t first = 0; first < endings.size(); first += kAtOnce) {
            struct Run {
                Ending e;
                std::string trace, state;
                std::unique_ptr<QProcess> p;
                std::unique_ptr<OwnXServer> x;
            };
            std::vector<Run> runs;
            for (size_t i = first; i < endings.size() && i < first + kAtOnce; ++i) {
                Run r;
                r.e = endings[i];
                r.trace = dir.file("trace" + std::to_string(i));
                r.state = dir.file("state" + std::to_string(i));
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("QT_QPA_PLATFORM", "offscreen");
                if (r.e.display) {
                    r.x = std::make_unique<OwnXServer>();
                    if (r.x->display().empty()) QSKIP("no Xvfb could be started");
                    env.insert("QT_QPA_PLATFORM", "xcb");
                    env.insert("DISPLAY", QString::fromStdString(r.x->display()));
                }
                env.insert("TARNELL_SIMULATE", QString::fromStdString(rom));
                env.insert("TARNELL_SIMULATE_TRACE", QString::fromStdString(r.trace));
                env.insert("TARNELL_SIMULATE_STATE", QString::fromStdString(r.state));
                env.remove("TARNELL_SIMULATE_REF");
                env.remove("TARNELL_SIMULATE_SIGNAL");
                r.p = std::make_unique<QProcess>();
                r.p->setProcessEnvironment(env);
                r.p->setProcessChannelMode(QProcess::SeparateChannels);
                r.p->start(QCoreApplication::applicationFilePath(),
                           {"--as-tarnell", QString::fromStdString(r.e.inside.empty() ? "wait" : r.e.inside)});
                runs.push_back(std::move(r));
            }
            for (Run& r : runs) {
                const QByteArray what = QByteArray::fromStdString(r.e.name);
                QProcess& p = *r.p;
                QByteArray out;
                for (int i = 0; i < 600 && !out.contains("keep-question") && p.state() != QProcess::NotRunning; ++i) {
                    p.waitForReadyRead(100);
                    out += p.readAllStandardOutput();
                }
                QVERIFY2(out.contains("keep-question"), what + ": the keep question was not shown\n" +
                                                            p.readAllStandardError());
                if (r.e.signal) ::kill(static_cast<pid_t>(p.processId()), r.e.signal);
                if (r.e.thenTerm) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
                if (r.e.display) r.x->kill();
                QVERIFY2(p.waitForFinished(60000), what + ": the program did not end");
                const QByteArray err = p.readAllStandardError();
                // How it ended.
                if (r.e.display) {
                    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, what + "\n" + err);
                } else if (r.e.thenTerm || r.e.signal == SIGTERM || r.e.signal == SIGINT || r.e.signal == SIGHUP) {
                    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, what + "\n" + err);
                } else {
                    const int by = r.e.signal ? r.e.signal : SIGABRT;
                    QVERIFY2(p.exitStatus() == QProcess::CrashExit && p.exitCode() == by,
                             what + QByteArray(": ended with ") + QByteArray::number(p.exitCode()) + "\n" + err);
                }
                // The change was made, and the old words written back right after it, through
                // the sequence that writes clock words; then, on the way out through the event
                // loop, the clocks were read again.
                const std::vector<std::string> trace = Lines(r.trace);
                const int len = static_cast<int>(trace.size());
                QVERIFY2(len == kBeforeRevert + 202 || len == kBeforeRevert + 202 + kReadAgain,
                         what + ": a trace of " + QByteArray::number(len));
                const std::vector<std::string> upToRevert(trace.begin(), trace.begin() + kBeforeRevert);
                const hw::SimCard changed = Replay(upToRevert);
                QVERIFY2(changed.reg(hw::kRegCorePll) == newCore, what + ": the change was not made");
                auto card = std::make_unique<hw::SimCard>();
                std::string why;
                QVERIFY2(card->parseState(changed.formatState(), &why), why.c_str());
                hw::SimCard* c = card.get();
                c->recordOps(true);
                hw::InstallPorts(std::move(card));
                hw::baseport = 0x3D4;
                hw::ClockState st;
                hw::WriteClockWords(true, st, old);
                for (size_t i = 0; i < c->ops().size(); ++i)
                    QVERIFY2(trace[kBeforeRevert + i] == hw::FormatPortOp(c->ops()[i]),
                             what + ": operation " + QByteArray::number(int(kBeforeRevert + i)) + " is " +
                                 QByteArray::fromStdString(trace[kBeforeRevert + i]));
                QCOMPARE(static_cast<int>(c->ops().size()), 202);
                hw::InstallPorts(nullptr);
                hw::baseport = 0;
                const hw::SimCard after = Replay(trace);
                QVERIFY2(after.reg(hw::kRegCorePll) == old.core && after.reg(hw::kRegMemPll) == old.mem, what);
                // The state file holds the clocks put back.
                QVERIFY2(StateMatchesTrace(r.state, trace), what + ": the state file is not the card's last state");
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

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--as-tarnell") return AsTarnell(argv[2]);
    QApplication app(argc, argv);
    ClockSignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "clock_signals.moc"
