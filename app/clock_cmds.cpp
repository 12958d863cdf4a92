// Live clock commands and the clock side of start-up.
#include "app/clock_cmds.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "app/callbacks.h"
#include "app/clock_state.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/status_bar.h"
#include "base/text.h"
#include "hw/clockplan.h"
#include "hw/physmem.h"
#include "hw/privileges.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "ops/card.h"

namespace tarnell::app {

namespace {

// Shows a clock in its field. The field accepts the safe range only; a card found running
// outside it widens the field just enough to show the truth (the set-clocks command refuses
// such a value when it is typed, and passes it through when it is left as shown).
void ShowClock(int control, double mhz, double lo, double hi) {
    SetCtrlAttribute(mp, control, ATTR_MIN_VALUE, mhz < lo ? mhz : lo);
    SetCtrlAttribute(mp, control, ATTR_MAX_VALUE, mhz > hi ? mhz : hi);
    SetCtrlAttribute(mp, control, ATTR_UNIT, "MHz");
    SetCtrlVal(mp, control, mhz);
}

bool InRange(uint32_t khz, uint32_t lo, uint32_t hi) { return khz >= lo && khz <= hi; }

// Why the ports could not be had ("" when they were, or were never asked for).
std::string g_portsWhy;

std::string ProgramPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "tarnell";
    buf[n] = 0;
    return buf;
}

// The ports were asked for with root or the capability held: a refusal was the kernel's, and
// starting the program as root would change nothing.
bool g_portsAskedWithPrivilege = false;

// How to get the access, for a process that did not have it.
std::string GrantHint() {
    return "\nStart Tarnell as root, or grant the access once with\n  sudo setcap cap_sys_rawio+ep " + ProgramPath();
}

}  // namespace

void AcquireClockHardware() {
    // Asked for with root or the capability held, a refusal of the ports is the kernel's.
    g_portsAskedWithPrivilege = hw::HadHardwarePrivilege();
    const ops::CardPortsChoice ports = ops::InstallCardPorts();
    if (!ports.warnings.empty()) std::fprintf(stderr, "tarnell: %s", ports.warnings.c_str());
    g_portsWhy = ports.why;
}

namespace {

bool g_clocksNotSet = false;

// Clocks were asked for on the command line and none was programmed: says on standard error
// what was not done and why, in one line.
void ReportClocksNotSet(const std::string& why) {
    std::string line;
    for (char ch : why) {
        if (ch == '\n' || ch == ' ') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += ch;
        }
    }
    std::fprintf(stderr, "tarnell: the clocks were not set. %s\n", line.c_str());
    g_clocksNotSet = true;
}

}  // namespace

bool ClockStartupFailed() { return g_clocksNotSet; }

bool SayRefusedClocks(const hw::ClockRequest& request) {
    const std::string lines = hw::RefusedClockLines(request);
    for (size_t from = 0; from < lines.size();) {
        const size_t end = lines.find('\n', from);
        std::fprintf(stderr, "tarnell: %s\n", lines.substr(from, end - from).c_str());
        from = end == std::string::npos ? lines.size() : end + 1;
    }
    return !lines.empty();
}

bool ClockStartupAsked() { return clockRequest.any(); }

void ClockStartupReadCommandLine(int argc, char** argv) {
    clockRequest = hw::ReadClockArguments(argc, argv);
    // A clock refused for its range is said at once; the program then ends with exit code 1,
    // after the window when no clock is left to set.
    g_clocksNotSet = SayRefusedClocks(clockRequest);
}

std::string CardReadFailure() {
    std::string why = hw::CurrentPhysMem()->lastError();
    if (why.empty())
        why = std::string("the kernel refused to read the video BIOS at 0xC0000 through ") + hw::CurrentPhysMem()->name();
    return why + "." + (why.find("privilege") != std::string::npos ? GrantHint() : std::string());
}

void ClockStartupUnsupported(bool readFailed) {
    // The dimmed controls say why they are dimmed (the first thing that stopped live clock
    // control, and nothing that did not happen), and how to change that.
    const std::string why =
        readFailed ? "Live clock control is off: the card's video BIOS cannot be read: " + CardReadFailure()
        : !hw::CurrentPorts()->hasAccess()
            ? "Live clock control is off: Tarnell has no access to the card's VGA ports" +
                  (g_portsWhy.empty() ? std::string() : " (" + g_portsWhy + ")") + "." +
                  (g_portsAskedWithPrivilege ? std::string() : GrantHint())
            : std::string("Live clock control is off: the running card's video BIOS at 0xC0000 is not that of a "
                          "GeForce 256, GeForce2 or GeForce3.");
    for (int id : LiveClockControls) {
        SetCtrlAttribute(mp, id, ATTR_DIMMED, 1);
        SetCtrlAttribute(mp, id, ATTR_TOOLTIP_TEXT, why.c_str());
    }
    if (clockRequest.any()) ReportClocksNotSet(why);
    clockRequest = {};
}

bool ClockStartupSupported() {
    if (!hw::CurrentPorts()->hasAccess()) {
        // The image is the card's, but its ports cannot be reached: nothing may touch them.
        CanChangeClocks = 0;
        ClockStartupUnsupported();
        return false;
    }
    hw::SetBaseport();
    GetCurrentClocks();
    const hw::StartupProgram prog = hw::StartupClockProgram(clockRequest, liveClocks.memclk, liveClocks.nvclk);
    clockRequest = {};
    if (!prog.program) return false;
    // What each clock was asked for and what the card will run at.
    std::fputs(hw::ClockPlanLines(liveClocks.base_freq, prog.mem_khz, prog.core_khz).c_str(), stdout);
    std::fflush(stdout);
    if (!hw::ChangeSpeed(CanChangeClocks != 0, liveClocks, prog.mem_khz, prog.core_khz)) {
        // Nothing was written: a search found no synthesizer setting for its clock.
        std::string why;
        if (!hw::PlanCoreClock(prog.core_khz, liveClocks.base_freq).found)
            why += "No synthesizer setting gives a core clock of " + MhzFromKhz(prog.core_khz) + " MHz. ";
        if (!hw::PlanMemClock(prog.mem_khz, liveClocks.base_freq).found)
            why += "No synthesizer setting gives a memory clock of " + MhzFromKhz(prog.mem_khz) + " MHz. ";
        ReportClocksNotSet(why + "The card's clocks were not changed.");
        return false;
    }
    return true;
}

void ClockShutdown() {
    std::string why;
    if (!hw::WriteBackSimulatedCard(&why))
        std::fprintf(stderr, "tarnell: simulated card state not written: %s\n", why.c_str());
}

void GetCurrentClocks() {
    if (!hw::ReadCurrentClocks(CanChangeClocks != 0, liveClocks)) return;
    ShowClock(MAIN_CORE_CLK, liveClocks.nvclk_d, hw::kCoreMinMhz, hw::kCoreMaxMhz);
    ShowClock(MAIN_MEM_CLK, liveClocks.memclk_d, hw::kMemMinMhz, hw::kMemMaxMhz);
    SetCtrlVal(mp, MAIN_TIM0, static_cast<unsigned int>(liveClocks.tim0));
    SetCtrlVal(mp, MAIN_TIM1, static_cast<unsigned int>(liveClocks.tim1));
    SetCtrlVal(mp, MAIN_TIM2, static_cast<unsigned int>(liveClocks.tim2));
}

std::string ConfirmText(int base_freq, uint32_t memKhz, uint32_t coreKhz) {
    return "Core and Memory clocks will be changed now!\n" + hw::ClockPlanLines(base_freq, memKhz, coreKhz) +
           "Are You shure?";
}

namespace {

// A change the user has not kept yet, and the words the card ran before it.
std::atomic<bool> g_unconfirmed{false};
hw::ClockWords g_before;

}  // namespace

bool ClocksUnconfirmed() { return g_unconfirmed.load(); }

void RevertUnconfirmedClocks() {
    if (!g_unconfirmed.exchange(false)) return;
    hw::WriteClockWords(true, liveClocks, g_before);
}

TARNELL_CALLBACK(SetNewClocks) {
    if (event != EVENT_COMMIT) return 0;
    if (!CanChangeClocks) return 0;
    GetCtrlVal(mp, MAIN_CORE_CLK, &liveClocks.nvclk_d);
    GetCtrlVal(mp, MAIN_MEM_CLK, &liveClocks.memclk_d);
    // The fields show kHz as three decimals: a value shown and not edited is the same kHz.
    const uint32_t core = hw::FieldMhzToKhz(liveClocks.nvclk_d);
    const uint32_t mem = hw::FieldMhzToKhz(liveClocks.memclk_d);
    // The range is for values the user typed. A clock left as the card reports it goes back
    // as it is, even when the card runs it outside the range: it must not block a change of
    // the other clock.
    const bool coreTyped = core != liveClocks.nvclk;
    const bool memTyped = mem != liveClocks.memclk;
    if (!std::isfinite(liveClocks.nvclk_d) || !std::isfinite(liveClocks.memclk_d) ||
        (coreTyped && !InRange(core, hw::kCoreMinKhz, hw::kCoreMaxKhz)) ||
        (memTyped && !InRange(mem, hw::kMemMinKhz, hw::kMemMaxKhz))) {
        MessagePopup(kRangeTitle, kRangeText);
        return 0;
    }
    if (ConfirmPopup(kConfirmTitle, ConfirmText(liveClocks.base_freq, mem, core).c_str()) != 1) {
        GetCurrentClocks();
        return 0;
    }
    // The words as the card holds them before the change, to go back to. From here until the
    // user keeps the new clocks, every ending of the program puts them back first.
    hw::ReadClockWords(true, liveClocks, &g_before);
    g_unconfirmed = true;
    if (!hw::ChangeSpeed(true, liveClocks, mem, core)) {
        g_unconfirmed = false;  // nothing was written
        MessagePopup(kRangeTitle, kNotSetText);
        GetCurrentClocks();
        return 0;
    }
    // The fields show the new clocks while the user decides; unless they are kept in time,
    // the card goes back to the clocks it ran before.
    GetCurrentClocks();
    if (CountdownPopup(kConfirmTitle, kKeepText, kKeepCountdown, kKeepYes, kKeepNo, kKeepSeconds) == 1) {
        g_unconfirmed = false;
        ShowStatus("Clocks set: the card runs the new clocks");
    } else {
        RevertUnconfirmedClocks();
        GetCurrentClocks();
        ShowStatus("Clocks put back: the card runs the clocks it ran before");
    }
    return 0;
}

// Typing into a clock field changes nothing on the card until the set-clocks command.
TARNELL_CALLBACK(ChangeCoreClk) {
    return 0;
}

TARNELL_CALLBACK(ChgMemClk) {
    return 0;
}

}  // namespace tarnell::app
