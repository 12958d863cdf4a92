#include "app/main_window_fit.h"

#include "app/font_window_fit.h"
#include "app/globals.h"
#include "app/rte/geometry.h"

namespace tarnell::app {

QSize FitMainWindow(QSize available) {
    return rte::FitPanelInto(mp, available - QSize(kFrameRoom, kTitleBarRoom));
}

QSize FitHelpWindow(QSize available) {
    return rte::FitHelpWindowInto(available - QSize(kFrameRoom, kTitleBarRoom));
}

void FitMainWindowWhenShown() {
    rte::WhenPanelShown(mp, [] { FitMainWindow(FreeScreenArea()); });
}

}  // namespace tarnell::app
