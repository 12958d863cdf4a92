// The font window fits the screen it appears on: its previews are enlarged by the largest whole
// factor (sharp pixels) at which the window, with its title bar and a desktop panel, still fits.
#pragma once

#include <QSize>

namespace tarnell::app {

constexpr int kMaxPreviewScale = 4;

// Room the window's frame and title bar take beyond its contents, and the room kept for a
// desktop panel where the screen reports none.
constexpr int kTitleBarRoom = 40;
constexpr int kFrameRoom = 8;
constexpr int kPanelRoom = 48;

// Sets both previews of the font window to the largest whole scale from 1 to kMaxPreviewScale
// at which the window fits in `available` (the screen's free area, without the room for the
// title bar and frame), and resizes the window to fit when the scale changed, or it is larger
// than the room or smaller than the window needs. Where even scale 1 does not fit, the window
// takes the room there is and its fonts and list scroll. Returns the scale chosen.
int FitFontWindow(QSize available);

// The free area of the screen the main window is on (the primary screen before it is
// shown), less a panel's room where the screen reports no panel.
QSize FreeScreenArea();

// Fits the font window each time it is about to be shown.
void FitFontWindowWhenShown();

}  // namespace tarnell::app
