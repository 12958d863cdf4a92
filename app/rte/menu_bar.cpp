// A window's menu bar and status bar from the panel file (see menu_bar.h).
#include "app/rte/menu_bar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>

#include <algorithm>

#include "app/rte/control_kind.h"
#include "app/rte/panel_events.h"

namespace tarnell::rte {

namespace {

constexpr const char* kMessageLabel = "statusMessage";
constexpr const char* kStatusTips = "statusTips";

// What the pointer is over shows in the status bar while it is there (the window's status
// tips; the filter watches the whole application for the pointer's moves and the keys).
//
// News the program has just posted is not covered by the tip of a control the pointer has not
// moved onto: a dialog that closes over the window (the keep question, a file dialog) leaves
// the pointer over some control, which is then entered without the pointer moving. Tips come
// back once the pointer moves or a key is pressed.
class StatusTips : public QObject {
public:
    StatusTips(QStatusBar* bar, QWidget* window) : QObject(window), bar_(bar), window_(window) {
        setObjectName(kStatusTips);
        qApp->installEventFilter(this);
    }

    void holdForNews() {
        held_ = true;
        heldAt_ = QCursor::pos();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove:
                if (held_ && static_cast<QMouseEvent*>(e)->globalPosition().toPoint() != heldAt_) held_ = false;
                return false;
            case QEvent::KeyPress:
                held_ = false;
                return false;
            case QEvent::StatusTip: break;
            default: return false;
        }
        if (o != window_ || !bar_) return false;
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (tip.isEmpty())
            bar_->clearMessage();
        else if (!held_)
            bar_->showMessage(tip);
        return true;
    }

private:
    QPointer<QStatusBar> bar_;
    QWidget* window_;
    bool held_ = false;
    QPoint heldAt_;
};

// A key the menu bar's entries hold (Ctrl+Z) goes to the entry even in a text field, which
// would take it for its own undo: the window keeps one history, not one per field.
class MenuKeysFirst : public QObject {
public:
    MenuKeysFirst(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride || !window_) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const QKeySequence pressed(k->keyCombination());
        for (QAction* a : window_->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
            if (a->shortcuts().contains(pressed)) {
                e->ignore();
                return true;
            }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

std::string NameOf(const QAction* a) { return "menu entry '" + a->objectName().toStdString() + "'"; }

}  // namespace

QString StatusTipOf(const QString& toolTip) { return toolTip.section('\n', 0, 0).trimmed(); }

void SetStatusMessage(QStatusBar* bar, const QString& text) {
    if (auto* l = bar->findChild<QLabel*>(kMessageLabel)) l->setText(text);
    bar->clearMessage();  // the news shows at once, even with the pointer over a control
    if (auto* tips = dynamic_cast<StatusTips*>(bar->window()->findChild<QObject*>(kStatusTips))) tips->holdForNews();
}

QString StatusMessage(QStatusBar* bar) {
    const auto* l = bar->findChild<QLabel*>(kMessageLabel);
    return l ? l->text() : QString();
}

bool CollectMenuItems(const std::string& file, QWidget* panel, PanelEntry* entry,
                      CtrlCallbackPtr (*lookUp)(const QString&), std::string* why) {
    for (QAction* a : panel->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        MenuItem item;
        item.action = a;
        const QVariant cmd = a->property("command"), cb = a->property("callback"), id = a->property("ctrlId");
        if (cmd.isValid()) {
            const auto it = entry->controls.find(cmd.toInt());
            if (cmd.typeId() != QMetaType::Int || it == entry->controls.end() ||
                KindOf(it->second.widget) != ControlKind::Command) {
                *why = file + ": " + NameOf(a) + " names no command control of the panel";
                return false;
            }
            item.command = cmd.toInt();
        } else if (cb.isValid()) {
            item.callback = cb.typeId() == QMetaType::QString ? lookUp(cb.toString()) : nullptr;
            if (!item.callback) {
                *why = file + ": " + NameOf(a) + " names unknown callback '" + cb.toString().toStdString() + "'";
                return false;
            }
        } else {
            *why = file + ": " + NameOf(a) + " names neither a command nor a callback";
            return false;
        }
        if (const QVariant more = a->property("otherShortcuts"); more.isValid()) {
            const QList<QKeySequence> keys = more.typeId() == QMetaType::QString
                                                 ? QKeySequence::listFromString(more.toString(), QKeySequence::PortableText)
                                                 : QList<QKeySequence>();
            const auto notAKey = [](const QKeySequence& k) { return k.isEmpty() || k[0].key() == Qt::Key_unknown; };
            if (keys.isEmpty() || std::any_of(keys.begin(), keys.end(), notAKey)) {
                *why = file + ": " + NameOf(a) + " has other shortcuts that are not keys";
                return false;
            }
            QList<QKeySequence> all;
            if (!a->shortcut().isEmpty()) all << a->shortcut();
            all += keys;
            a->setShortcuts(all);
        }
        if (id.isValid()) {
            if (id.typeId() != QMetaType::Int || entry->controls.count(id.toInt()) || entry->items.count(id.toInt())) {
                *why = file + ": " + NameOf(a) + " has a control id that is not a number or is taken";
                return false;
            }
            entry->items[id.toInt()] = item;
        }
        entry->menuItems.push_back(item);
    }
    return true;
}

void BindMenuBar(int panel) {
    PanelEntry* p = FindPanel(panel);
    if (!p || !p->window) return;
    QWidget* window = p->window;
    auto* bar = window->findChild<QMenuBar*>();
    if (bar) {
        bar->setNativeMenuBar(false);  // in the window, as the screenshots and tests see it
        if (window->layout()) window->layout()->setMenuBar(bar);
    }
    for (const MenuItem& item : p->menuItems) {
        QAction* a = item.action;
        if (!a) continue;
        int id = -1;
        for (const auto& [ctrl, it] : p->items)
            if (it.action == a) id = ctrl;
        if (item.command >= 0) {
            // The entry says which key starts the command (the command's control holds it).
            auto* b = qobject_cast<QAbstractButton*>(CtrlWidget(panel, item.command));
            // (A button without a shortcut of its own answers to its caption's mnemonic only.)
            if (b && !b->shortcut().isEmpty() && b->shortcut() != QKeySequence::mnemonic(b->text()) &&
                !a->text().contains('\t'))
                a->setText(a->text() + '\t' + b->shortcut().toString(QKeySequence::NativeText));
            if (b && a->statusTip().isEmpty()) a->setStatusTip(StatusTipOf(b->toolTip()));
        }
        const int command = item.command;
        const CtrlCallbackPtr fn = item.callback;
        QObject::connect(a, &QAction::triggered, window, [panel, command, fn, id] {
            if (QuietScope::active()) return;
            if (command >= 0) return DeliverCommand(panel, command);
            StartCommand(panel, id);  // a menu entry is a command like any other
            fn(panel, id, EVENT_COMMIT, nullptr, 0, 0);
        });
    }
    auto* keys = new MenuKeysFirst(window, window);
    for (QWidget* w : window->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w))
            w->installEventFilter(keys);
    // An entry that stands for a command is usable when the command is.
    for (QMenu* m : window->findChildren<QMenu*>()) {
        QObject::connect(m, &QMenu::aboutToShow, m, [panel, m] {
            PanelEntry* q = FindPanel(panel);
            if (!q) return;
            for (const MenuItem& item : q->menuItems)
                if (item.action && item.command >= 0 && m->actions().contains(item.action.data()))
                    if (QWidget* w = CtrlWidget(panel, item.command)) item.action->setEnabled(w->isEnabled());
        });
    }
    if (auto* status = window->findChild<QStatusBar*>()) {
        status->setSizeGripEnabled(false);
        auto* label = new QLabel(status);
        label->setObjectName(kMessageLabel);
        status->addWidget(label, 1);
        new StatusTips(status, window);
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->statusTip().isEmpty() && !w->toolTip().isEmpty()) w->setStatusTip(StatusTipOf(w->toolTip()));
    }
    if (bar || window->findChild<QStatusBar*>()) window->adjustSize();
}

}  // namespace tarnell::rte
