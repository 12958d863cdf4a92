// Tarnell's start-up up to the main window's first paint, then exit.
//
// Runs what RunTarnell runs (hardware, the panel file's check, application object, style,
// StartUp, showing the main window, the event loop) with one addition: an event filter on the main window
// that quits the event loop once the window's first paint has been delivered. The
// program itself gets no hook for this; the harness links the same library. At the end it prints
// the size the main window had at its first paint ("1042x648"), at which the reference program
// shows its window too.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/first_paint_watch.h"
#include "app/clock_cmds.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"

using namespace tarnell;


int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    // As RunTarnell starts it for a process with no more privilege than its caller.
    PrepareLoadPanels(app::FindPanelFile().c_str());
    app::AcquireHardwareAndDropPrivileges();
    QApplication qapp(argc, argv);
    app::SetUpApplication();
    const int started = app::StartUp(static_cast<int>(args.size()) - 1, args.data());
    if (started != 0) return 1;  // the main window was to be shown
    QWidget* w = rte::PanelWidget(app::mp);
    if (!w) return 1;
    tarnell::bench::FirstPaint watch(w);
    w->installEventFilter(&watch);
    DisplayPanel(app::mp);
    RunUserInterface();
    app::ClockShutdown();
    std::printf("%dx%d\n", w->width(), w->height());
    return 0;
}
