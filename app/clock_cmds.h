// The live-clock side of start-up.
#pragma once

#include <string>

#include "hw/cmdline.h"

namespace tarnell::app {

// Acquires port access for the live clocks (before privileges are dropped).
// Chooses the simulated card when TARNELL_SIMULATE is set.
void AcquireClockHardware();

// Says on standard error, one line each, which clock arguments were refused for their range
// and the range ("tarnell: c=450: the core clock must lie between 80 and 400 MHz; no clock was
// set"). True when one was.
bool SayRefusedClocks(const hw::ClockRequest& request);

// Start-up step 1: reads the clock requests from the command line; a refused one is said
// (SayRefusedClocks) and makes ClockStartupFailed true.
void ClockStartupReadCommandLine(int argc, char** argv);
// Clocks to set were asked for on the command line (and not refused for their range): the
// program ends once they are programmed, with no window.
bool ClockStartupAsked();
// Start-up step 7: the start-up image is not supported; dims the live-clock controls.
// readFailed: the read of the video BIOS area itself failed (a kernel that refuses it).
void ClockStartupUnsupported(bool readFailed = false);
// Start-up step 9: the start-up image is supported. Finds the port base, reads and
// shows the card's clocks, programs requested clocks. Returns true when the program
// is to end now (clocks were programmed from the command line).
bool ClockStartupSupported();

// True when clocks were asked for on the command line and none was programmed (the card is
// not supported, its ports cannot be reached, or no synthesizer setting gives a clock), or
// when a clock given was refused for its range; the reason was then printed on standard
// error, and the program ends with exit code 1.
bool ClockStartupFailed();

// Why the last read of the card's video BIOS failed, as a sentence for the user (the source's
// own reason: no privilege, no /dev/mem, an unreadable simulated image, a short source), with
// how to get the access where a privilege is what is missing.
std::string CardReadFailure();

// True from a change of the clocks in the window until the user keeps it or it is put back.
bool ClocksUnconfirmed();
// Puts the clocks the card ran before an unconfirmed change back, through the same register
// sequence as the change (hw::WriteClockWords), and forgets the change; nothing when no change
// waits. Shows nothing, so an ending of the program (a signal handler on the thread that
// reaches the ports, the exit of the process, an exception) can call it.
void RevertUnconfirmedClocks();

// Called once when the program ends (the simulated card writes its state back).
void ClockShutdown();

}  // namespace tarnell::app
