// Holding signals while a step must not be cut short: the card's registers reached through the
// register window, and a save's temporary file while it has a name.
//
// A signal that ended the program in the middle of a window sequence would leave the window's
// selector and address as they were at that moment, and one between the core and memory
// synthesizer writes would leave the card with half a change; one during a save would leave its
// temporary file beside the target. While a hold lives, every signal that can be held waits,
// and it is acted on as soon as the last hold ends.
#pragma once

namespace tarnell {

// On the thread that holds, every asynchronous signal is blocked while the hold
// lives. A signal that the kernel gives to another thread of the process meanwhile is noted by
// the handler of InstallSignalDeferral and sent again when the hold ends. Holds nest: only the
// outermost one's end lets the signals through. Faults of the running code (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS) and SIGABRT are never held; SIGKILL and SIGSTOP cannot be.
// The end of the outermost hold runs the action given to SetHoldEndAction before any held
// signal goes through (for the card's ports: the end of a complete register sequence).
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// For every signal whose action is still the default one and ends the process, installs a
// handler that does what the default action does, except while a hold is open, when the
// signal waits for its end. A signal the caller ignores, or has its own handler for, is left
// as it is. Call once at start-up, before other threads exist.
void InstallSignalDeferral();

// What runs at the end of every outermost hold, before the signals it held go through
// (nullptr: nothing). Set once, before holds are taken on more than one thread.
void SetHoldEndAction(void (*action)());

}  // namespace tarnell
