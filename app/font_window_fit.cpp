/*
 * Finds the preview scale by trial: it applies a candidate to both canvases, measures what the
 * panel then needs, and steps down until that fits. The fit runs from a hook on showing the font
 * window, using the free area of the main window's screen.
 */
#include "app/font_window_fit.h"

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/geometry.h"

namespace tarnell::app {

namespace {

void SetPreviewScale(int s) {
    for (int id : {FONT_CANVAS, FONT_IMAGE_CANVAS}) rte::SetCanvasScale(fp, id, s);
}

QSize Needed() { return rte::PanelSizeNeeded(fp) + QSize(kFrameRoom, kTitleBarRoom); }

}  // namespace

int FitFontWindow(QSize available) {
    if (!rte::PanelSize(fp).isValid()) return 1;
    const int before = rte::CanvasScale(fp, FONT_CANVAS);
    int s = kMaxPreviewScale;
    // Scale 1 is not tested: the loop ends there whether it fits or not.
    for (; s > 1; --s) {
        SetPreviewScale(s);
        const QSize need = Needed();
        if (need.width() <= available.width() && need.height() <= available.height()) break;
    }
    // Needed when the loop ran down to 1, as the canvases are then still at scale 2.
    SetPreviewScale(s);
    // Where even the smallest scale does not fit, the window takes the room there is and its
    // fonts and list scroll.
    const QSize room = available - QSize(kFrameRoom, kTitleBarRoom);
    const QSize size = rte::PanelSize(fp);
    const QSize need = Needed() - QSize(kFrameRoom, kTitleBarRoom);
    const bool tooLarge = size.width() > room.width() || size.height() > room.height();
    // The need is capped by the room: with 900 needed and 700 free, a window 700 wide does not
    // count as too small.
    const bool tooSmall = size.width() < need.boundedTo(room).width() || size.height() < need.boundedTo(room).height();
    if (s != before || tooLarge || tooSmall) rte::FitPanelInto(fp, room);
    return s;
}

QSize FreeScreenArea() {
    const rte::ScreenArea a = rte::PanelScreenArea(mp);
    if (!a.found) return QSize(1366, 768 - kPanelRoom);
    return a.panelsReported ? a.available : a.available - QSize(0, kPanelRoom);
}

void FitFontWindowWhenShown() {
    rte::WhenPanelShown(fp, [] { FitFontWindow(FreeScreenArea()); });
}

}  // namespace tarnell::app
