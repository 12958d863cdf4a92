// The main window fits the screen it appears on, with its title bar and a desktop panel: it
// takes the size its contents ask for where the screen has the room, and where it has not,
// the screen's free room, its contents scrolling. The help window is fitted the same way.
#pragma once

#include <QSize>

namespace tarnell::app {

// Sizes the main window for `available` (the screen's free area; see FreeScreenArea), less the
// room of the window's frame and title bar. Returns the window's size.
QSize FitMainWindow(QSize available);

// Makes the main window as tall as `need` (what its contents came to ask for: a note taking its
// lines), within `available` (as for FitMainWindow): a window that showed all of its contents
// at once goes on doing so where the screen has the room. Never shrinks it, nor widens it (a
// wider text squeezes the fields a little, where a window that widened as a field's text grew
// would jump under the pointer). Returns the window's size.
QSize GrowMainWindow(QSize need, QSize available);

// Sizes the help window for `available` as the main window is sized. Returns its size.
QSize FitHelpWindow(QSize available);

// Fits the main window each time it is about to be shown, and grows it as its contents grow.
void FitMainWindowWhenShown();

}  // namespace tarnell::app
