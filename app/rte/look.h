// The look the binding gives what it shows, over the platform style: group box titles in bold
// (their contents in the normal weight), and text that cannot be edited on the window's own
// background, so that it reads as part of the window. Set on the widgets themselves rather
// than through a style sheet: an application style sheet makes every widget's polish and size
// computation go through the style sheet machinery, which is most of a start-up's cost.
#pragma once

class QWidget;

namespace tarnell::rte {

// Gives a panel (or dialog) and the widgets in it that look; edits made read-only later follow.
void ApplyLook(QWidget* top);

}  // namespace tarnell::rte
