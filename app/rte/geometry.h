// Sizes of panels' windows, the scale of canvas controls and the screen a panel is on, for
// code that fits a window to its screen without including Qt Widgets.
#pragma once

#include <QSize>

namespace tarnell::rte {

// The size of the panel's window, or an invalid size when the panel has no window.
QSize PanelSize(int panel);
// The size the panel's contents ask for (its layout brought up to date), at least their minimum.
QSize PanelSizeNeeded(int panel);
// The smallest size the panel's contents take.
QSize PanelMinimumSize(int panel);
void ResizePanel(int panel, QSize size);
// Resizes the panel's window to the size its contents ask for, at most `room`: where the
// contents do not fit, the window's scroll area shows a scroll bar, and the window takes the
// bar's room in the other direction where `room` has it (so that one bar does not bring the
// other). Returns the size given.
QSize FitPanelInto(int panel, QSize room);

// Resizes the help window (see HelpWindow) to the size it asks for, at most `room`: its text
// scrolls where the room is smaller. Returns the size given; an invalid size when no help
// window is up.
QSize FitHelpWindowInto(QSize room);

// The whole factor a canvas control enlarges its image by (1 when the control is no canvas).
int CanvasScale(int panel, int control);
void SetCanvasScale(int panel, int control, int scale);

// The screen the panel's window is on (while it is shown; the primary screen otherwise).
struct ScreenArea {
    bool found = false;         // false: no screen at all
    QSize available;            // the screen less the desktop's panels
    bool panelsReported = false;  // false: the available area is the whole screen
};
ScreenArea PanelScreenArea(int panel);

// Calls f each time the panel's window is about to be shown.
void WhenPanelShown(int panel, void (*f)());

// Calls f with what the panel's contents ask for (as PanelSizeNeeded) when, while its window is
// shown, they come to ask for more than the window was shown at and than they ever asked for
// since (a note taking a line more, a longer text): once the layout has taken the change, and
// at most once per change.
void WhenPanelNeedGrows(int panel, void (*f)(QSize need));

}  // namespace tarnell::rte
