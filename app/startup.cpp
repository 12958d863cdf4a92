#include "app/startup.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "app/callbacks.h"
#include "app/clock_cmds.h"
#include "app/controls.h"
#include "app/data_files.h"
#include "app/display.h"
#include "app/font_window_fit.h"
#include "app/edit_marks.h"
#include "app/field_tip.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/image_window.h"
#include "app/main_window_fit.h"
#include "app/rte/application.h"
#include "app/rte/rte.h"
#include "app/sign_on_text.h"
#include "app/window_title.h"
#include "hw/cmdline.h"
#include "base/signal_hold.h"
#include "hw/privileges.h"

namespace tarnell::app {

void SetUpApplication() { rte::SetApplicationNames("Tarnell", TARNELL_VERSION, "tarnell"); }

std::string VersionLine() {
    return std::string("Tarnell ") + TARNELL_VERSION + " (2026) by the Tarnell developers";
}

std::string FindPanelFile() {
    // A panel file named by $TARNELL_UIR is used as named (LoadPanel reports it missing).
    if (const char* env = std::getenv("TARNELL_UIR"); env && *env) return env;
    const std::vector<std::string> candidates = PanelFileCandidates();
    for (const std::string& c : candidates)
        if (IsReadableFile(c)) return c;
    return candidates.front();  // reported as missing by LoadPanel
}

int StartUp(int argc, char** argv) {
    // 1. The command line.
    ClockStartupReadCommandLine(argc, argv);

    InstallCallbackTable();
    const std::string panels = FindPanelFile();

    // 2, 3. Both windows, from one build of the file.
    std::vector<int> windows;
    size_t failed = 0;
    if (LoadPanels(0, panels.c_str(), {kMainPanelResource, kFontPanelResource, kBootPanelResource}, &windows, &failed) <
        0) {
        std::fprintf(stderr, "tarnell: cannot load the %s window: %s\n",
                     failed == 0 ? "main" : failed == 1 ? "font" : "boot screen", LastPanelError().c_str());
        return -1;
    }
    mp = windows[0];
    fp = windows[1];
    bp = windows[2];
    ForgetTips();  // of windows of an earlier start
    FillTextCodePages();
    FitFontWindowWhenShown();
    FitMainWindowWhenShown();

    // An image file dropped on the main window opens as if the open dialog had chosen it.
    rte::SetFileDropHandler(mp, [](int, const std::string& path) { OpenDroppedFile(path); }, {".rom", ".bin"});
    // Closing the main window ends the program as Exit does, asking first about unsaved edits.
    rte::QuitOnClose(mp, [] { return MayDiscardEdits("ending Tarnell"); });

    // 4. The version line.
    SetCtrlVal(mp, MAIN_VERSION_LINE, VersionLine());

    // 5, 6. The running card's image. Shown in the window's fields, and taken as what edits are
    // measured against, where the window will show: clocks asked for on the command line of a
    // supported card end the program once they are set, and only where they cannot be is the
    // image shown (its fields are the image's alone: the card's clocks, and why they were not
    // set, are in fields of their own).
    const ops::ImageLoad load = ops::LoadCardImage(image, ops::OnReadFailure::DecodeAsRead);
    const auto showImage = [&load] {
        ShowLoad(load);
        TitleForCardImage(load.supported());
        TakeEditBaseline();
    };
    const bool showLater = load.supported() && ClockStartupAsked();
    if (!showLater) showImage();
    if (!load.supported()) {
        // 7. No supported image: no message; live clock control stays off.
        CanChangeClocks = 0;
        ClockStartupUnsupported(!load.read);
        return 0;
    }
    // 8. Supported: the image commands become usable.
    DimImageCommands(0);
    CanChangeClocks = 1;
    // 9. The card's clocks; clocks from the command line end the program here.
    if (ClockStartupSupported()) return 1;
    if (showLater) showImage();
    return 0;
}

namespace {

// Every signal that can be caught and whose default action ends the process. (SIGXFSZ is
// ignored from the first file written on, so that a file-size limit fails the write instead.)
std::vector<int> EndingSignals() {
    std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT,   SIGBUS,  SIGFPE,
                          SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,   SIGTERM,   SIGSTKFLT, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
    return s;
}

// These end the program as Exit does (exit code 0); every other ending signal ends it as the
// signal would, once the clocks are safe.
bool EndsAsExit(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGHUP; }

bool IsFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS;
}

int g_quitFd = -1;
pthread_t g_portThread;

void EndBySignal(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// While the window runs. A signal from outside the program only asks the event loop to end
// (the keep question then answers "no" and the old clocks go back, on the normal path). A fault
// of the program itself, or its own abort, cannot wait for the event loop: the clocks go back
// here when this is the thread that reaches the ports; another thread waits for that thread to
// put them back and end the program by the same signal.
void OnEnding(int sig, siginfo_t* info, void*) {
    const bool own = (IsFault(sig) && info->si_code > 0) || (sig == SIGABRT && info->si_pid == getpid());
    const unsigned char byte = static_cast<unsigned char>(sig);
    if (!own) {
        if (write(g_quitFd, &byte, 1) < 0) { /* the loop is ending anyway */ }
        return;
    }
    if (pthread_equal(pthread_self(), g_portThread)) {
        RevertUnconfirmedClocks();
    } else if (ClocksUnconfirmed()) {
        if (write(g_quitFd, &byte, 1) == 1)
            for (;;) pause();
    }
    std::signal(sig, SIG_DFL);
    raise(sig);  // delivered as the handler returns
}

void RevertAtExit() {
    if (pthread_equal(pthread_self(), g_portThread)) RevertUnconfirmedClocks();
}

// An exception out of an event handler, or out of the event loop: the toolkit can neither go on
// nor be taken down after it. The clocks go back, the run's end is written, and the program
// ends as an exception nobody catches ends it (SIGABRT).
[[noreturn]] void EndOnEscapedException(const char* what) {
    RevertUnconfirmedClocks();
    ClockShutdown();
    std::fprintf(stderr, "tarnell: ended by an error of the program: %s\n", what && *what ? what : "an exception");
    std::abort();
}

// From here on every ending that can be caught puts unconfirmed clocks back first: the signals
// (but those the caller ignores), the exit of the process (the toolkit ends it so when the
// display connection breaks), and an exception out of an event handler or the event loop.
void RevertOnEveryEnding() {
    g_portThread = pthread_self();
    g_quitFd = rte::QuitOnPipeByte();
    std::atexit(RevertAtExit);
    rte::OnEscapedException(EndOnEscapedException);
    struct sigaction sa {};
    sa.sa_sigaction = OnEnding;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : EndingSignals()) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

// A privileged start reads no font configuration of the caller: fontconfig leaves out every
// path under the home folder and the user's configuration, data and cache folders.
void SystemFontConfigurationOnly() { FcConfigEnableHome(FcFalse); }

}  // namespace

int RunTarnell(int argc, char** argv, const std::function<void()>& whenShown) {
    const bool privileged = hw::RunsWithMorePrivilegeThanCaller();
    // A caller with less privilege than the process chooses no code and no file for the
    // toolkit: nothing is started with such an option.
    if (privileged) {
        if (const std::string option = hw::RefusedToolkitOption(argc, argv); !option.empty()) {
            std::fprintf(stderr,
                         "tarnell: %s: refused: with more privilege than its caller, Tarnell takes no toolkit "
                         "option that names a path, a plugin or a platform's arguments\n",
                         option.c_str());
            return 1;
        }
    }

    // The command line as given, before Qt takes its own options out of it.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);

    // The panel file is read and checked on a thread of its own while the card is acquired, the
    // display looked for and the application object made (StartUp's LoadPanels takes the
    // result): with the caller's privileges only, so at once where the process has no more than
    // its caller, else once it has dropped them.
    if (!privileged) PrepareLoadPanels(FindPanelFile().c_str());
    // A signal that ends the program waits while the card is read or set (base/signal_hold.h).
    InstallSignalDeferral();
    AcquireHardwareAndDropPrivileges();
    if (privileged) {
        SystemFontConfigurationOnly();
        PrepareLoadPanels(FindPanelFile().c_str());
    }

    // Decided before the application object exists: where a window can be shown. Clocks from
    // the command line need none; a window where no display can be reached is refused at once.
    const DisplayChoice display = ChooseDisplay(argc, argv);
    if (const hw::ClockRequest asked = hw::ReadClockArguments(argc, argv);
        display.noPlatform || (!display.canShow && !asked.any())) {
        // A platform without a plugin starts nothing; else a refused clock is what went wrong,
        // else that no window can be shown.
        if (display.noPlatform || !SayRefusedClocks(asked)) std::fprintf(stderr, "tarnell: %s\n", display.why.c_str());
        DropPreparedPanels();
        return 1;
    }
    return rte::WithApplication(argc, argv, [&] {
        SetUpApplication();

        const int started = StartUp(static_cast<int>(args.size()) - 1, args.data());
        if (started < 0) return -1;
        if (started == 0) {
            if (!display.canShow) {
                // The clocks were not set (said above), and the window cannot be shown.
                std::fprintf(stderr, "tarnell: %s\n", display.why.c_str());
                ClockShutdown();
                return 1;
            }
            // 10. The main window and the event loop. Closing the main window (see above), or
            // SIGTERM, SIGINT and SIGHUP, end the program as Exit does (so the end of the run, the
            // simulated card's state, happens as after Exit), also while the font window is open;
            // every other ending puts unconfirmed clocks back first.
            RevertOnEveryEnding();
            DisplayPanel(mp);
            if (whenShown) whenShown();
            try {
                RunUserInterface();
            } catch (const std::exception& e) {
                EndOnEscapedException(e.what());
            } catch (...) {
                EndOnEscapedException("an exception");
            }
            RevertUnconfirmedClocks();
            ClockShutdown();
            if (const int sig = rte::QuitByte(); sig != 0 && !EndsAsExit(sig)) EndBySignal(sig);
            return ClockStartupFailed() ? 1 : 0;
        }
        ClockShutdown();
        return ClockStartupFailed() ? 1 : 0;
    });
}

}  // namespace tarnell::app
