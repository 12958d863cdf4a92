// The registry of loaded panels: handles, lookups, showing, hiding and discarding windows.
#include "app/rte/panel_registry.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace tarnell::rte {

namespace {

std::vector<PanelEntry> g_panels;  // handle = index
int g_quiet = 0;
std::vector<int> g_shownOrder;     // the panels shown and not hidden since, the last shown last

// The panel shown last that is still on screen, else any on screen, else nullptr.
QWidget* TopShownPanel() {
    for (auto it = g_shownOrder.rbegin(); it != g_shownOrder.rend(); ++it)
        if (QWidget* w = PanelWidget(*it); w && w->isVisible()) return w;
    for (const PanelEntry& p : g_panels)  // shown some other way
        if (p.window && p.window->isVisible()) return p.window.data();
    return nullptr;
}

// Gives the keys back to the panel shown last when none of the program's windows has them,
// or a hidden one does.
void ActivateTopPanel() {
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible()) return;
    if (QWidget* w = TopShownPanel()) {
        w->raise();
        w->activateWindow();
    }
}

// A window hidden at once after it was shown can still be told it is active: the window
// system's focus for it arrives after the hide. Keys would go to a window nobody sees, so the
// focus goes back to the window on screen.
class ActivationGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // Also a window closed by its title bar, which is hidden without HidePanel.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && (e->type() == QEvent::Hide || (e->type() == QEvent::WindowActivate && !w->isVisible())))
            QTimer::singleShot(0, qApp, [] { ActivateTopPanel(); });
        return false;
    }
};

}  // namespace

int AddPanel(PanelEntry entry) {
    if (QWidget* w = entry.window.data()) w->installEventFilter(new ActivationGuard(w));
    g_panels.push_back(std::move(entry));
    return static_cast<int>(g_panels.size()) - 1;
}

std::vector<PanelEntry>& AllPanels() { return g_panels; }

PanelEntry* FindPanel(int panel) {
    if (panel < 0 || static_cast<size_t>(panel) >= g_panels.size()) return nullptr;
    PanelEntry& p = g_panels[static_cast<size_t>(panel)];
    return p.window ? &p : nullptr;
}

ControlEntry* FindControl(int panel, int control) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    if (it == p->controls.end() || !it->second.widget) return nullptr;
    return &it->second;
}

QAction* FindMenuItem(int panel, int control) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return nullptr;
    auto it = p->items.find(control);
    return it == p->items.end() ? nullptr : it->second.action.data();
}

QuietScope::QuietScope() { ++g_quiet; }
QuietScope::~QuietScope() { --g_quiet; }
bool QuietScope::active() { return g_quiet > 0; }

QWidget* PanelWidget(int panel) {
    PanelEntry* p = FindPanel(panel);
    return p ? p->window.data() : nullptr;
}

QWidget* CtrlWidget(int panel, int control) {
    ControlEntry* c = FindControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

}  // namespace tarnell::rte

using namespace tarnell::rte;

int DisplayPanel(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    // A window opens with a control focused: the one that had the focus, else the first
    // usable one in the tab order.
    if (!w->focusWidget()) {
        for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
            if (c->isWindow() || !w->isAncestorOf(c) || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus)) continue;
            if (!c->isVisibleTo(w)) continue;
            c->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
    std::erase(g_shownOrder, panel);
    g_shownOrder.push_back(panel);
    return 0;
}

int HidePanel(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    w->hide();
    std::erase(g_shownOrder, panel);
    // The window that showed it takes the keys again.
    ActivateTopPanel();
    return 0;
}

int DiscardPanel(int panel) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return UIE_NO_SUCH_PANEL;
    delete p->window.data();
    p->controls.clear();
    return 0;
}

int SetPanelAttribute(int panel, int attribute, const char* text) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    if (attribute != ATTR_TITLE) return UIE_ERROR;
    w->setWindowTitle(QString::fromUtf8(text));
    return 0;
}
