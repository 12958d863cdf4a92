// Internal to the engine binding: the loaded panels and their controls, by handle.
#pragma once

#include <QAction>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"

namespace tarnell::rte {

struct ControlEntry {
    QPointer<QWidget> widget;
    CtrlCallbackPtr callback = nullptr;
};

// A menu bar entry from the panel file: it stands for a command control of the panel
// (command >= 0: it runs that control's routine and is usable when the control is), or it
// names a routine of its own.
struct MenuItem {
    QPointer<QAction> action;
    int command = -1;
    CtrlCallbackPtr callback = nullptr;
};

struct PanelEntry {
    QPointer<QWidget> window;
    int resourceId = 0;
    std::map<int, ControlEntry> controls;
    std::map<int, MenuItem> items;            // menu bar entries with a control id
    std::vector<MenuItem> menuItems;          // every menu bar entry
    DropHandler drop = nullptr;
    bool dropsWatched = false;                // the window's drop filter is installed
    CtrlCallbackPtr changeWatcher = nullptr;  // see InstallPanelChangeWatcher
    QStringList dropSuffixes;
};

// Takes a loaded panel in; its handle (handles are never reused).
int AddPanel(PanelEntry entry);

// Every panel loaded so far, discarded ones included (their window is gone).
std::vector<PanelEntry>& AllPanels();

PanelEntry* FindPanel(int panel);

ControlEntry* FindControl(int panel, int control);

// The action of a menu bar entry with this control id, or nullptr.
QAction* FindMenuItem(int panel, int control);

// Blocks event delivery to callbacks while the engine itself changes a control.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    static bool active();
};

}  // namespace tarnell::rte
