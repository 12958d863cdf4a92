// Reading and setting the running card's clocks through the register window.
//
// Every routine here is gated: while canChangeClocks is false (the card's start-up image
// was not supported) it returns at once and no port is touched.
#pragma once

#include <cstdint>

namespace tarnell::hw {

// The live clock state, one instance per user (the program keeps one in app/).
struct ClockState {
    int base_freq = 14318;  // kHz, from the strap each time the clocks are read or set
    uint32_t memclk = 0;    // kHz, as last read
    uint32_t nvclk = 0;     // kHz, as last read
    double memclk_d = 0.0;  // MHz
    double nvclk_d = 0.0;   // MHz
    uint32_t tim0 = 0, tim1 = 0, tim2 = 0;  // memory timing registers as last read
};

// The ranges a clock request must lie in before it reaches the card, in MHz, bounds included.
constexpr double kCoreMinMhz = 80.0, kCoreMaxMhz = 400.0;
constexpr double kMemMinMhz = 80.0, kMemMaxMhz = 800.0;
constexpr uint32_t kCoreMinKhz = 80000, kCoreMaxKhz = 400000;
constexpr uint32_t kMemMinKhz = 80000, kMemMaxKhz = 800000;

// Reads the memory and core clocks in kHz. The outputs are untouched when gated.
void GetSpeed(bool canChangeClocks, ClockState& st, uint32_t* memory, uint32_t* core);

// Programs both synthesizers for the requested clocks (memory first, as given). Returns true
// when they were written; false when gated or when a search found no coefficients for its
// request (then no synthesizer is touched).
bool ChangeSpeed(bool canChangeClocks, ClockState& st, uint32_t memory, uint32_t core);

// The two synthesizer words as the card holds them.
struct ClockWords {
    uint32_t core = 0;
    uint32_t mem = 0;
};
// Reads both words (opening steps first, the CRTC index put back). False when gated.
bool ReadClockWords(bool canChangeClocks, ClockState& st, ClockWords* words);
// Writes both words whole, as ChangeSpeed writes the words it found (select register, core,
// memory, each low half first), which puts back clocks read with ReadClockWords. False when
// gated.
bool WriteClockWords(bool canChangeClocks, ClockState& st, const ClockWords& words);

// GetSpeed into memclk and nvclk, the MHz copies, then the three timing registers.
// Returns false when gated (nothing read).
bool ReadCurrentClocks(bool canChangeClocks, ClockState& st);

}  // namespace tarnell::hw
