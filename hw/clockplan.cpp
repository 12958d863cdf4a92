/*
 * Finds the synthesizer word for a requested clock, then works out the frequency from that word.
 * Core and memory share one path, differing in the search called. The text lines are built from
 * the same plans.
 */
#include "hw/clockplan.h"

#include <cstdio>

#include "base/text.h"
#include "hw/pll.h"

namespace tarnell::hw {

namespace {

// Capped at 2,147,483,647, as 4,294,967,295 would become negative in an int32_t.
int32_t Request(uint32_t khz) { return static_cast<int32_t>(khz > 0x7FFFFFFFu ? 0x7FFFFFFFu : khz); }

ClockPlan Plan(uint32_t khz, int base_freq, bool memory) {
    ClockPlan p;
    p.request_khz = khz;
    const PllCoeffs c = memory ? CalcMemPLL(Request(khz), base_freq) : CalcCorePLL(Request(khz), base_freq);
    p.found = c.found();
    if (p.found) {
        p.word = c.word();
        p.runs_khz = PllFrequency(p.word, base_freq);
    }
    return p;
}

std::string Line(const char* name, const ClockPlan& p) {
    const std::string asked = std::string(name) + ": " + MhzFromKhzShort(p.request_khz) + " MHz requested, ";
    return asked + (p.found ? "runs at " + MhzFromKhz(p.runs_khz) + " MHz\n" : "which no synthesizer setting gives\n");
}

}  // namespace

ClockPlan PlanCoreClock(uint32_t requestKhz, int base_freq) { return Plan(requestKhz, base_freq, false); }
ClockPlan PlanMemClock(uint32_t requestKhz, int base_freq) { return Plan(requestKhz, base_freq, true); }

std::string ClockPlanLines(int base_freq, uint32_t memKhz, uint32_t coreKhz) {
    // Core is printed first although memory comes first in the parameters; both are uint32_t, so
    // swapped arguments still compile.
    return Line("Core clock", PlanCoreClock(coreKhz, base_freq)) + Line("Memory clock", PlanMemClock(memKhz, base_freq));
}

}  // namespace tarnell::hw
