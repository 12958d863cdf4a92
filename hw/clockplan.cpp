#include "hw/clockplan.h"

#include <cstdio>

#include "hw/pll.h"

namespace tarnell::hw {

namespace {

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

// 200000 as "200", 166088 as "166.088", 183500 as "183.5".
std::string Mhz(uint32_t khz) {
    char b[32];
    std::snprintf(b, sizeof b, "%u.%03u", khz / 1000, khz % 1000);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string Line(const char* name, const ClockPlan& p) {
    char b[160];
    if (p.found)
        std::snprintf(b, sizeof b, "%s: %s MHz requested, runs at %u.%03u MHz\n", name, Mhz(p.request_khz).c_str(),
                      p.runs_khz / 1000, p.runs_khz % 1000);
    else
        std::snprintf(b, sizeof b, "%s: %s MHz requested, which no synthesizer setting gives\n", name,
                      Mhz(p.request_khz).c_str());
    return b;
}

}  // namespace

ClockPlan PlanCoreClock(uint32_t requestKhz, int base_freq) { return Plan(requestKhz, base_freq, false); }
ClockPlan PlanMemClock(uint32_t requestKhz, int base_freq) { return Plan(requestKhz, base_freq, true); }

std::string ClockPlanLines(int base_freq, uint32_t memKhz, uint32_t coreKhz) {
    return Line("Core clock", PlanCoreClock(coreKhz, base_freq)) + Line("Memory clock", PlanMemClock(memKhz, base_freq));
}

}  // namespace tarnell::hw
