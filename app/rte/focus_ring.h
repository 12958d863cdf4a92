// A ring drawn around the control that has the keyboard focus, in the palette's highlight
// colour and wide enough to see at a glance on every kind of control (a text box otherwise
// shows the focus only by its thin cursor). Internal to the engine binding.
#pragma once

class QWidget;

namespace tarnell::rte {

// Follows the focus from now on (once per application object; later calls do nothing). Panels
// call it as they load.
void ShowFocusRing();
// The ring's widget while it is shown around a control (nullptr otherwise), for tests.
QWidget* FocusRingWidget();
// Pixels the ring lies outside the control's edge, and its width.
constexpr int kFocusRingOutside = 2;
constexpr int kFocusRingWidth = 2;

}  // namespace tarnell::rte
