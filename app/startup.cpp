#include "app/startup.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

    // 5, 6. The running card's image.
    const ops::ImageLoad load = ops::LoadCardImage(image, ops::OnReadFailure::DecodeAsRead);
    ShowLoad(load);
    TitleForCardImage(load.supported());
    TakeEditBaseline();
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
    return ClockStartupSupported() ? 1 : 0;
}

int RunTarnell(int argc, char** argv) {
    // The command line as given, before Qt takes its own options out of it.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);

    // A signal that ends the program waits while the card is read or set (base/signal_hold.h).
    InstallSignalDeferral();
    AcquireHardwareAndDropPrivileges();

    // Decided before the application object exists: where a window can be shown. Clocks from
    // the command line need none; a window where no display can be reached is refused at once.
    const DisplayChoice display = ChooseDisplay(argc, argv);
    if (!display.canShow && !hw::ReadClockArguments(argc, argv).any()) {
        std::fprintf(stderr, "tarnell: %s\n", display.why.c_str());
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
            // simulated card's state, happens as after Exit), also while the font window is open.
            rte::QuitOnSignals({SIGTERM, SIGINT, SIGHUP});
            DisplayPanel(mp);
            RunUserInterface();
        }
        ClockShutdown();
        return ClockStartupFailed() ? 1 : 0;
    });
}

}  // namespace tarnell::app
