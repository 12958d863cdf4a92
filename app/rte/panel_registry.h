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
};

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
