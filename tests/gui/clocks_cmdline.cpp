// The clock arguments end to end: the real tarnell program on the simulated card, its
// port operations compared through the trace and its clocks through the state file.
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/syscall.h>

#include <fstream>
#include <sstream>
#include <string>

#include <QElapsedTimer>

#include "hw/cardregs.h"
#include "hw/liveclock.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/snapshot.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// Port operations of the start-up read: SetBaseport (1), GetSpeed (index saved, lock opened,
// three registers, index put back: 58), the three timing registers (54).
constexpr int kStartupReadOps = 1 + 58 + 54;
// ChangeSpeed: index saved, lock opened, strap, ten synthesizer accesses, index put back.
constexpr int kChangeOps = 3 + 18 + 10 * 18 + 1;

using tarnell::fixtures::ReadText;

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The trace a run on a new card should leave: the start-up read and, when asked, the
// programming of both clocks, worked out on a card of our own.
std::string ExpectedTrace(int ref, bool program, uint32_t memKhz = 0, uint32_t coreKhz = 0) {
    auto card = std::make_unique<hw::SimCard>(ref);
    hw::SimCard* c = card.get();
    c->recordOps(true);
    hw::InstallPorts(std::move(card));
    hw::SetBaseport();
    hw::ClockState st;
    hw::ReadCurrentClocks(true, st);
    if (program) hw::ChangeSpeed(true, st, memKhz ? memKhz : st.memclk, coreKhz ? coreKhz : st.nvclk);
    std::string t;
    for (const auto& op : c->ops()) t += hw::FormatPortOp(op) + "\n";
    hw::InstallPorts(nullptr);
    hw::baseport = 0;
    return t;
}

struct Run {
    bool exited = false;  // ended by itself (else it showed its window and was stopped)
    int exitCode = -1;
    std::string trace;
    std::string out;      // what it printed on standard output
    std::string err;      // what it printed on standard error
    hw::SimCard card;     // the card as the run left it (from the state file)
};

class Card {
public:
    Card() {
        rom = dir.file("card.rom");
        state = dir.file("card.state");
        trace = dir.file("trace.txt");
    }
    TempDir dir;
    std::string rom, state, trace;

    // Runs tarnell with args. A run that shows its window is stopped once its main thread
    // waits in the event loop after the start-up reads, which is the point past which it
    // could only have programmed the clocks by a command.
    Run run(const QStringList& args, const char* ref = nullptr) {
        QFile::remove(QString::fromStdString(trace));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNELL_SIMULATE", QString::fromStdString(rom));
        env.insert("TARNELL_SIMULATE_STATE", QString::fromStdString(state));
        env.insert("TARNELL_SIMULATE_TRACE", QString::fromStdString(trace));
        if (ref) env.insert("TARNELL_SIMULATE_REF", ref);
        else env.remove("TARNELL_SIMULATE_REF");
        p.setProcessEnvironment(env);
        p.start(TARNELL_BIN, args);
        Run r;
        if (!p.waitForStarted(20000)) return r;
        const int readOps = expectReads ? kStartupReadOps : 0;
        QElapsedTimer guard;
        guard.start();
        for (;;) {
            if (guard.elapsed() > 90000) {  // a hung program fails here instead of hanging
                p.kill();
                p.waitForFinished(20000);
                break;
            }
            if (p.waitForFinished(50)) {
                r.exited = true;
                r.exitCode = p.exitCode();
                break;
            }
            if (Lines(ReadText(trace)) >= readOps && tarnell::fixtures::WaitsInEventLoop(p.processId())) {
                if (terminate) {
                    // Asked to end, as a session logout or a kill does: it ends as Exit does.
                    p.terminate();
                    r.exited = p.waitForFinished(20000);
                    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
                } else {
                    p.kill();
                    p.waitForFinished(20000);
                }
                break;
            }
        }
        r.trace = ReadText(trace);
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        std::string why;
        if (QFile::exists(QString::fromStdString(state))) r.card.loadStateFile(state, &why);
        return r;
    }
    bool expectReads = true;
    bool terminate = false;
};

}  // namespace

class ClocksCmdline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TARNELL_UIR", TARNELL_UIR); }

    // A window run asked to end (SIGTERM) ends with code 0 and writes the card's state back.
    void terminatedWindowRunEndsLikeExit() {
        Card c;
        QVERIFY(ImageBuilder::GeForce2().writeFile(c.rom));
        c.terminate = true;
        QFile::remove(QString::fromStdString(c.state));
        const Run r = c.run({});
        QVERIFY(r.exited);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(QString::fromStdString(c.state)));
    }

    // A clock given alone: that clock set, the other reprogrammed to its kHz as read, no
    // window, exit code 0.
    void oneClockProgramsBothAndEnds_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<uint>("coreWord");
        QTest::addColumn<uint>("memWord");
        // New card at 14,318 kHz: core 0x6E09 (174,997 kHz), memory 0x740A (166,088 kHz).
        QTest::newRow("c=200") << "c=200" << "14318" << 0x6207u
                               << hw::CalcMemPLL(166088, 14318).word();
        QTest::newRow("m=166") << "m=166" << "14318" << hw::CalcCorePLL(174997, 14318).word()
                               << 0x740Au;
        // New card at 13,500 kHz: core 0xB50E (174,535 kHz), memory 0x7B0A (166,050 kHz).
        QTest::newRow("C=200 at 13500") << "C=200" << "13500" << 0xA30Bu
                                        << hw::CalcMemPLL(166050, 13500).word();
        QTest::newRow("M=183.0005 at 13500") << "M=183.0005" << "13500"
                                             << hw::CalcCorePLL(174535, 13500).word() << 0x7A09u;
    }
    void oneClockProgramsBothAndEnds() {
        QFETCH(QString, arg);
        QFETCH(QString, ref);
        QFETCH(uint, coreWord);
        QFETCH(uint, memWord);
        Card c;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        const Run r = c.run({arg}, ref.toLatin1().constData());
        QVERIFY2(r.exited, "the window was shown");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(Lines(r.trace), kStartupReadOps + kChangeOps);
        if (arg == "c=200") QCOMPARE(r.trace, ExpectedTrace(14318, true, 0, 200000));
        QCOMPARE(r.card.reg(hw::kRegCorePll), coreWord);
        QCOMPARE(r.card.reg(hw::kRegMemPll), memWord);
        QCOMPARE(r.card.reg(hw::kRegPllSelect) & 0x500u, 0x500u);
        // The timing reads leave the index at 0x38; programming puts that back.
        QCOMPARE(r.card.crtcIndex(), uint8_t(0x38));
    }

    // Before the clocks are programmed, each clock's request and what the card will run at
    // are printed on standard output; the clock not given is asked for as it runs.
    void printsWhatTheCardWillRunAt_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("printed");
        QTest::newRow("c=200 m=800") << QStringList{"c=200", "m=800"} << "14318"
                                     << "Core clock: 200 MHz requested, runs at 200.452 MHz\n"
                                        "Memory clock: 800 MHz requested, runs at 798.228 MHz\n";
        QTest::newRow("c=200") << QStringList{"c=200"} << "14318"
                               << "Core clock: 200 MHz requested, runs at 200.452 MHz\n"
                                  "Memory clock: 166.088 MHz requested, runs at 166.088 MHz\n";
        QTest::newRow("M=183.0005 at 13500") << QStringList{"M=183.0005"} << "13500"
                                             << "Core clock: 174.535 MHz requested, runs at 174.535 MHz\n"
                                                "Memory clock: 183 MHz requested, runs at 183.000 MHz\n";
    }
    void printsWhatTheCardWillRunAt() {
        QFETCH(QStringList, args);
        QFETCH(QString, ref);
        QFETCH(QString, printed);
        Card c;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        const Run r = c.run(args, ref.toLatin1().constData());
        QVERIFY2(r.exited, "the window was shown");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromStdString(r.out), printed);
    }

    // Arguments that leave no clock: the window is shown, the clocks are read, nothing is
    // written.
    void noClockLeftShowsTheWindow_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("c=79.99") << QStringList{"c=79.99"};
        QTest::newRow("c=400.01") << QStringList{"c=400.01"};
        QTest::newRow("m=800.5") << QStringList{"m=800.5"};
        QTest::newRow("c=150 c=999") << QStringList{"c=150", "c=999"};
        QTest::newRow("c=abc") << QStringList{"c=abc"};
        QTest::newRow("c=") << QStringList{"c="};
        QTest::newRow("c") << QStringList{"c"};
        QTest::newRow("c 200") << QStringList{"c", "200"};
        QTest::newRow("core=200") << QStringList{"core=200"};
        QTest::newRow("c=nan") << QStringList{"c=nan"};
        QTest::newRow("m=inf") << QStringList{"m=inf"};
        // A number that can be read, however large, replaces the earlier request.
        QTest::newRow("c=150 c=inf") << QStringList{"c=150", "c=inf"};
        QTest::newRow("c=150 c=infinity") << QStringList{"c=150", "c=infinity"};
        QTest::newRow("c=150 c=1e999") << QStringList{"c=150", "c=1e999"};
        QTest::newRow("m=166 m=nan") << QStringList{"m=166", "m=nan"};
    }
    void noClockLeftShowsTheWindow() {
        QFETCH(QStringList, args);
        Card c;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        const Run r = c.run(args);
        QVERIFY2(!r.exited, "the program ended without its window");
        QCOMPARE(Lines(r.trace), kStartupReadOps);
        QCOMPARE(r.trace, ExpectedTrace(14318, false));
    }

    // A clock refused for its range is named on standard error with its range, and the run
    // ends with exit code 1: after the window when no clock is left, at once when the other
    // clock is set all the same. A value that cannot be read stays as silent as it was.
    void aRefusedClockIsNamedAndEndsWithCode1_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");  // empty: nothing said, exit code 0
        QTest::addColumn<bool>("window");
        QTest::newRow("c=450") << QStringList{"c=450"}
                               << "tarnell: c=450: the core clock must lie between 80 and 400 MHz; no clock was set\n"
                               << true;
        QTest::newRow("M=900") << QStringList{"M=900"}
                               << "tarnell: M=900: the memory clock must lie between 80 and 800 MHz; no clock was set\n"
                               << true;
        QTest::newRow("c=150 c=999") << QStringList{"c=150", "c=999"}
                                     << "tarnell: c=999: the core clock must lie between 80 and 400 MHz; no clock was "
                                        "set\n"
                                     << true;
        QTest::newRow("c=nan m=0") << QStringList{"c=nan", "m=0"}
                                   << "tarnell: c=nan: the core clock must lie between 80 and 400 MHz; no clock was set\n"
                                      "tarnell: m=0: the memory clock must lie between 80 and 800 MHz; no clock was set\n"
                                   << true;
        QTest::newRow("c=450 m=183") << QStringList{"c=450", "m=183"}
                                     << "tarnell: c=450: the core clock must lie between 80 and 400 MHz; it was not set\n"
                                     << false;
        QTest::newRow("c=abc") << QStringList{"c=abc"} << "" << true;
    }
    void aRefusedClockIsNamedAndEndsWithCode1() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QFETCH(bool, window);
        Card c;
        c.terminate = true;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        const Run r = c.run(args);
        QVERIFY2(r.exited, "the program did not end");
        QCOMPARE(r.exitCode, said.isEmpty() ? 0 : 1);
        QString own;  // its own lines, not the toolkit's
        for (const QString& l : QString::fromStdString(r.err).split('\n'))
            if (l.startsWith("tarnell: ")) own += l + "\n";
        QCOMPARE(own, said);
        if (window) {
            QCOMPARE(r.trace, ExpectedTrace(14318, false));  // read, nothing written
        } else {
            QCOMPARE(r.card.reg(hw::kRegCorePll), hw::CalcCorePLL(174997, 14318).word());
            QCOMPARE(r.card.reg(hw::kRegMemPll), hw::CalcMemPLL(183000, 14318).word());
        }
    }

    // Bounds are included, and a later argument replaces an earlier one.
    void boundsAndLaterArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("coreKhz");
        QTest::addColumn<int>("memKhz");  // 0: the clock as read
        QTest::newRow("C=80") << QStringList{"C=80"} << 80000 << 0;
        QTest::newRow("c=400") << QStringList{"c=400"} << 400000 << 0;
        QTest::newRow("M=800") << QStringList{"M=800"} << 0 << 800000;
        QTest::newRow("m=80") << QStringList{"m=80"} << 0 << 80000;
        QTest::newRow("c=999 c=150") << QStringList{"c=999", "c=150"} << 150000 << 0;
        QTest::newRow("c=150 c=abc") << QStringList{"c=150", "c=abc"} << 150000 << 0;
        QTest::newRow("m=300 m=183MHz") << QStringList{"m=300", "m=183MHz"} << 0 << 183000;
    }
    void boundsAndLaterArguments() {
        QFETCH(QStringList, args);
        QFETCH(int, coreKhz);
        QFETCH(int, memKhz);
        Card c;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        const Run r = c.run(args);
        QVERIFY2(r.exited, "the window was shown");
        QCOMPARE(r.exitCode, 0);
        const uint32_t core = hw::CalcCorePLL(coreKhz ? coreKhz : 174997, 14318).word();
        const uint32_t mem = hw::CalcMemPLL(memKhz ? memKhz : 166088, 14318).word();
        QCOMPARE(r.card.reg(hw::kRegCorePll), core);
        QCOMPARE(r.card.reg(hw::kRegMemPll), mem);
    }

    // Clocks set in one run are the card's clocks in the next.
    void clocksCarryOverToTheNextRun() {
        Card c;
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(c.rom));
        QVERIFY(c.run({"c=200", "m=166"}).exited);
        const Run again = c.run({"m=183"});
        QVERIFY(again.exited);
        QCOMPARE(again.card.reg(hw::kRegCorePll), hw::CalcCorePLL(200452, 14318).word());
        QCOMPARE(again.card.reg(hw::kRegMemPll), hw::CalcMemPLL(183000, 14318).word());
    }

    // Clocks asked for and not set while a display is there: the reason on standard error,
    // the window shown as usual, and exit code 1 when it ends.
    void clocksNotSetShowTheWindowAndEndWithCode1() {
        Card c;
        c.expectReads = false;
        c.terminate = true;
        QVERIFY(ImageBuilder::GeForce2().device(0x0170).fixChecksum().writeFile(c.rom));
        const Run r = c.run({"c=200"});
        QVERIFY2(r.exited, "the program did not end when asked");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.find("tarnell: the clocks were not set. ") != std::string::npos, r.err.c_str());
        QCOMPARE(r.trace, std::string());
    }

    // An unsupported image at 0xC0000: clock arguments are dropped, the window is shown,
    // and no port is touched.
    void unsupportedImageTouchesNoPort() {
        Card c;
        c.expectReads = false;
        QVERIFY(ImageBuilder::GeForce2().device(0x0170).fixChecksum().writeFile(c.rom));
        const Run r = c.run({"c=200", "m=166"});
        QVERIFY2(!r.exited, "the program ended without its window");
        QCOMPARE(r.trace, std::string());
    }
};

QTEST_GUILESS_MAIN(ClocksCmdline)
#include "clocks_cmdline.moc"
