/*
 * Takes the frame and title bar off a screen's free area and leaves the resizing to the panel
 * functions; once FitMainWindowWhenShown has run, the panel's own events drive both main window
 * sizings, each reading the free area anew.
 */
#include "app/main_window_fit.h"

#include "app/font_window_fit.h"
#include "app/globals.h"
#include "app/rte/geometry.h"

#include <algorithm>

namespace tarnell::app {

QSize FitMainWindow(QSize available) {
    return rte::FitPanelInto(mp, available - QSize(kFrameRoom, kTitleBarRoom));
}

QSize GrowMainWindow(QSize need, QSize available) {
    const QSize room = available - QSize(kFrameRoom, kTitleBarRoom);
    const QSize before = rte::PanelSize(mp);
    // At 500 high, a need of 700 with room for 600 gives 600, and a need of 400 keeps 500.
    const QSize size(before.width(), std::max(before.height(), std::min(need.height(), room.height())));
    if (size != before) rte::ResizePanel(mp, size);
    return size;
}

QSize FitHelpWindow(QSize available) {
    return rte::FitHelpWindowInto(available - QSize(kFrameRoom, kTitleBarRoom));
}

void FitMainWindowWhenShown() {
    rte::WhenPanelShown(mp, [] { FitMainWindow(FreeScreenArea()); });
    rte::WhenPanelNeedGrows(mp, [](QSize need) { GrowMainWindow(need, FreeScreenArea()); });
}

}  // namespace tarnell::app
