#include "base/signal_hold.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tarnell {

namespace {

std::atomic<int> g_depth{0};
std::atomic<void (*)()> g_holdEndAction{nullptr};
std::atomic<uint64_t> g_waiting{0};  // bit s - 1: signal s arrived on another thread during a hold
sigset_t g_savedMask;                // the holding thread's mask before the outermost hold

constexpr int kNeverHeld[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

sigset_t HeldSignals() {
    sigset_t s;
    sigfillset(&s);
    for (int n : kNeverHeld) sigdelset(&s, n);
    return s;
}

uint64_t Bit(int sig) { return uint64_t{1} << (sig - 1); }

void OnDeferrable(int sig) {
    if (g_depth.load() > 0) {
        g_waiting.fetch_or(Bit(sig));
        return;
    }
    // No hold open: the default action, at once. The signal stays blocked until this handler
    // returns, and is then delivered with the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

}  // namespace

SignalHold::SignalHold() {
    if (g_depth.fetch_add(1) != 0) return;
    const sigset_t held = HeldSignals();
    pthread_sigmask(SIG_BLOCK, &held, &g_savedMask);
}

SignalHold::~SignalHold() {
    if (g_depth.load() == 1)
        if (void (*action)() = g_holdEndAction.load()) action();
    if (g_depth.fetch_sub(1) != 1) return;
    // Signals pending for this thread are delivered as the mask is put back ...
    pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);
    // ... and those that reached another thread are sent again, now.
    const uint64_t waiting = g_waiting.exchange(0);
    for (int sig = 1; sig <= 64; ++sig)
        if (waiting & Bit(sig)) raise(sig);
}

void SetHoldEndAction(void (*action)()) { g_holdEndAction.store(action); }

void InstallSignalDeferral() {
    // The signals whose default action ends the process, faults of the running code aside.
    std::vector<int> ending = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                               SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig <= 64; ++sig) ending.push_back(sig);
    for (int sig : ending) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        // Ignored, or handled by the program itself: left as it is.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnDeferrable;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace tarnell
