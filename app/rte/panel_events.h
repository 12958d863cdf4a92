// Internal to the engine binding: how a user's actions on a loaded panel reach the
// program's routines.
#pragma once

#include <QWidget>

namespace tarnell::rte {

// Connects a control's widget so that what the user does with it reaches its routine:
// commits, value changes, lost focus, a menu button's opening.
void Bind(int panel, int control, QWidget* w);

// Runs a command control's routine as its click does (nothing when it is dimmed).
void DeliverCommand(int panel, int control);

// Before a command runs: the field holding the focus in each window takes the text it shows.
void TakeTypedText();

// What runs before every command a user starts (control of panel): TakeTypedText, then each
// panel's change watcher hears EVENT_COMMIT.
void StartCommand(int panel, int control);

}  // namespace tarnell::rte
