// Tarnell's start-up up to the main window's first paint, then exit.
//
// Runs what RunTarnell runs (hardware, application object, style, StartUp, showing the
// main window, the event loop) with one addition: an event filter on the main window
// that quits the event loop once the window's first paint has been delivered. The
// program itself gets no hook for this; the harness links the same library.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "app/clock_cmds.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"

using namespace tarnell;

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* w) : w_(w) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    QWidget* w_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    app::AcquireHardwareAndDropPrivileges();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Tarnell");
    QApplication::setApplicationVersion(TARNELL_VERSION);
    QApplication::setDesktopFileName("tarnell");
    app::ApplyStyle();
    const int started = app::StartUp(static_cast<int>(args.size()) - 1, args.data());
    if (started != 0) return 1;  // the main window was to be shown
    QWidget* w = rte::PanelWidget(app::mp);
    if (!w) return 1;
    FirstPaint watch(w);
    w->installEventFilter(&watch);
    DisplayPanel(app::mp);
    RunUserInterface();
    app::ClockShutdown();
    return 0;
}
