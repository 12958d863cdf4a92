// The program's live clock state and the clock routines the windows and start-up share.
#pragma once

#include <cstdint>
#include <string>

#include "hw/cmdline.h"
#include "hw/liveclock.h"

namespace tarnell::app {

// The card's clocks and timings as last read, one instance for the program.
inline hw::ClockState liveClocks;

// The clocks asked for on the command line (start-up only).
inline hw::ClockRequest clockRequest;

// Reads the card's clocks and timings and shows them in the main window (nothing while
// CanChangeClocks is 0).
void GetCurrentClocks();

// Texts of the set-clocks command.
inline constexpr const char* kConfirmTitle = "Tarnell";
// The question names each clock's request and what the card will run at:
//   Core and Memory clocks will be changed now!
//   Core clock: 200 MHz requested, runs at 200.452 MHz
//   Memory clock: 800 MHz requested, runs at 798.228 MHz
//   Are You shure?
std::string ConfirmText(int base_freq, uint32_t memKhz, uint32_t coreKhz);
// After the change: kept only when the user says so before the time runs out.
inline constexpr const char* kKeepText = "Keep these clocks?";
inline constexpr const char* kKeepCountdown = "The previous clocks come back in %d s.";
inline constexpr const char* kKeepYes = "&Keep";
inline constexpr const char* kKeepNo = "&Revert";
inline constexpr int kKeepSeconds = 15;
inline constexpr const char* kRangeTitle = "ERROR!";
inline constexpr const char* kRangeText =
    "The core clock must lie between 80 and 400 MHz and the memory clock between 80 and "
    "800 MHz.\nThe card's clocks were not changed.";
inline constexpr const char* kNotSetText =
    "No synthesizer setting gives these clocks.\nThe card's clocks were not changed.";

}  // namespace tarnell::app
