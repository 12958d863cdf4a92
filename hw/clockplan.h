// What the card will run at for a request: the frequency of the coefficient word the search
// finds, said before anything is written.
#pragma once

#include <cstdint>
#include <string>

namespace tarnell::hw {

struct ClockPlan {
    uint32_t request_khz = 0;
    bool found = false;     // the search found coefficients the synthesizer can hold
    uint32_t word = 0;      // the coefficient word it found
    uint32_t runs_khz = 0;  // what that word gives
};

// The searches as ChangeSpeed runs them, at the reference base_freq.
ClockPlan PlanCoreClock(uint32_t requestKhz, int base_freq);
ClockPlan PlanMemClock(uint32_t requestKhz, int base_freq);

// One line per clock, each ending in a line break:
//   Core clock: 200 MHz requested, runs at 200.452 MHz
//   Memory clock: 800 MHz requested, runs at 798.228 MHz
std::string ClockPlanLines(int base_freq, uint32_t memKhz, uint32_t coreKhz);

}  // namespace tarnell::hw
