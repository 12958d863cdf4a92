// Internal to the engine binding: the loaded panels and their controls, by handle.
#pragma once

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

struct PanelEntry {
    QPointer<QWidget> window;
    int resourceId = 0;
    std::map<int, ControlEntry> controls;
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

// Blocks event delivery to callbacks while the engine itself changes a control.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    static bool active();
};

}  // namespace tarnell::rte
