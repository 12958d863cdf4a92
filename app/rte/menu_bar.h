// Internal to the engine binding: a window's menu bar and status bar from the panel file.
//
// A panel may carry a QMenuBar (with QMenus and the <action>s they add) and a QStatusBar.
// Each action of the panel names what it does: property "command" (the control id of one of
// the panel's command controls: the entry runs that command, is usable when the command is,
// and shows its shortcut) or "callback" (a routine of the program's table, called with
// EVENT_COMMIT and the entry's "ctrlId" as the control). Property "otherShortcuts" gives
// further keys that start the entry, after its shortcut ("Ctrl+Y", several separated by "; ");
// the menu shows the first. An entry with a ctrlId can be dimmed
// as a control is (ATTR_DIMMED). A QMenu with a ctrlId and a callback gets EVENT_MENU_OPENING
// as it opens, and its entries are set as a menu button's are.
#pragma once

#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <string>

#include "app/rte/panel_registry.h"

namespace tarnell::rte {

// Collects the panel's menu entries into entry (its controls collected already). False, and
// why, when an entry names no command control of the panel and no known routine, or its
// control id is taken.
bool CollectMenuItems(const std::string& file, QWidget* panel, PanelEntry* entry,
                      CtrlCallbackPtr (*lookUp)(const QString&), std::string* why);

// Puts the panel's menu bar at the top of its window and its status bar at the bottom, and
// connects the entries (once the panel has its handle).
void BindMenuBar(int panel);

// The status bar's message: what the program last did. It stays until the next one; what
// the pointer is over shows in its place while the pointer is there.
void SetStatusMessage(QStatusBar* bar, const QString& text);
QString StatusMessage(QStatusBar* bar);

// What the status bar shows while the pointer is over a control: its tooltip's first line.
QString StatusTipOf(const QString& toolTip);

}  // namespace tarnell::rte
