// The program's live clock state and the clock routines the windows and start-up share.
#pragma once

#include <cstdint>

#include "hw/cmdline.h"
#include "hw/liveclock.h"

namespace tarnell::app {

// One instance for the program, under the names the routines use.
inline hw::ClockState liveClocks;
inline int& base_freq = liveClocks.base_freq;
inline uint32_t& memclk = liveClocks.memclk;
inline uint32_t& nvclk = liveClocks.nvclk;
inline double& memclk_d = liveClocks.memclk_d;
inline double& nvclk_d = liveClocks.nvclk_d;
inline uint32_t& tim0 = liveClocks.tim0;
inline uint32_t& tim1 = liveClocks.tim1;
inline uint32_t& tim2 = liveClocks.tim2;

// The clocks asked for on the command line (start-up only).
inline hw::ClockRequest clockRequest;

// Reads the card's clocks and timings and shows them in the main window (nothing while
// CanChangeClocks is 0).
void GetCurrentClocks();

// Texts of the set-clocks command.
inline constexpr const char* kConfirmTitle = "Tarnell";
inline constexpr const char* kConfirmText = "Core and Memory clocks will be changed now!\nAre You shure?";
inline constexpr const char* kRangeTitle = "ERROR!";
inline constexpr const char* kRangeText =
    "The core clock must lie between 80 and 400 MHz and the memory clock between 80 and "
    "800 MHz.\nThe card's clocks were not changed.";
inline constexpr const char* kNotSetText =
    "No synthesizer setting gives these clocks.\nThe card's clocks were not changed.";

}  // namespace tarnell::app
