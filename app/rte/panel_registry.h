// Internal to the engine binding: loaded panels and their controls.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>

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
    CtrlCallbackPtr changeWatcher = nullptr;  // see InstallPanelChangeWatcher
    QStringList dropSuffixes;
    // The window takes the size its layout asks for as it stands after the load; that is
    // done at the first use of the panel (FindPanel), before anything can change it, so a
    // panel that is loaded and never used costs no layout pass.
    bool sizePending = false;
};

PanelEntry* FindPanel(int panel);

// Drops the form kept from the last panel file for its panels not yet loaded (a hidden
// top-level widget); the next LoadPanel then reads and builds the file anew.
void DropCachedForm();
ControlEntry* FindControl(int panel, int control);

// Blocks event delivery to callbacks while the engine itself changes a control.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    static bool active();
};

}  // namespace tarnell::rte
