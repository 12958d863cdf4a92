// Events: a user's actions on a panel delivered to the program's routines, file drops,
// menu buttons and the event loop.
#include "app/rte/panel_events.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QToolButton>

#include <vector>

#include "app/rte/control_kind.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "app/rte/spin_boxes.h"

namespace tarnell::rte {

namespace {

void Deliver(int panel, int control, int event, int data = 0) {
    if (QuietScope::active()) return;
    ControlEntry* c = FindControl(panel, control);
    if (!c || !c->widget) return;
    if (event == EVENT_COMMIT) {
        if (!c->callback || !c->widget->isEnabled()) return;
        StartCommand(panel, control);
        // Taking the text runs the field's own callback, which may change what the command finds.
        c = FindControl(panel, control);
        if (!c || !c->callback || !c->widget || !c->widget->isEnabled()) return;
    }
    if (c->callback) c->callback(panel, control, event, nullptr, data, 0);
    // The panel's watcher hears of every value change a user makes, and of every focus lost.
    if ((event != EVENT_VAL_CHANGED && event != EVENT_LOST_FOCUS) || QuietScope::active()) return;
    if (PanelEntry* p = FindPanel(panel); p && p->changeWatcher) p->changeWatcher(panel, control, event, nullptr, data, 0);
}

// A numeric field's value changed by a user: by a step, or by text the field took.
void DeliverValue(int panel, int control) {
    Deliver(panel, control, EVENT_VAL_CHANGED, ChangeIsStep() ? VAL_BY_STEP : 0);
}

// A keystroke that changes a numeric field's text: the panel's watcher hears of it before
// the field takes the text (on Enter, Tab or leaving the field).
void DeliverTyping(int panel, int control) {
    if (QuietScope::active()) return;
    if (PanelEntry* p = FindPanel(panel); p && p->changeWatcher)
        p->changeWatcher(panel, control, EVENT_TEXT_TYPED, nullptr, 0, 0);
}

void WatchTyping(int panel, int control, QWidget* box) {
    if (auto* edit = box->findChild<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::textEdited, box, [panel, control] { DeliverTyping(panel, control); });
}

// Lost focus and file drops reach the program through an event filter.
class PanelEvents : public QObject {
public:
    PanelEvents(int panel, int control, QObject* parent) : QObject(parent), panel_(panel), control_(control) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && control_ >= 0) {
            auto* fe = static_cast<QFocusEvent*>(e);
            // Focus leaving for another window (a popup, a dialog) is not a lost focus:
            // the control gets it back when that window closes.
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason)
                Deliver(panel_, control_, EVENT_LOST_FOCUS);
        } else if (control_ < 0 &&
                   (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)) {
            PanelEntry* p = FindPanel(panel_);
            if (!p || !p->drop) return false;
            auto* de = static_cast<QDropEvent*>(e);
            const auto urls = de->mimeData()->urls();
            if (urls.size() != 1 || !urls.front().isLocalFile()) return false;
            const QString file = urls.front().toLocalFile();
            bool wanted = p->dropSuffixes.isEmpty();
            for (const QString& suffix : p->dropSuffixes) wanted |= file.endsWith(suffix, Qt::CaseInsensitive);
            if (!wanted) return false;
            de->acceptProposedAction();
            if (e->type() == QEvent::Drop) p->drop(panel_, file);
            return true;
        }
        return false;
    }

private:
    int panel_, control_;
};

// A menu button's mnemonic (Alt+M) opens its menu at once. The button's own handling of the
// key is a 100 ms animated click, and a second press while that click is still under way is
// dropped: Alt+M, Escape, Alt+M typed quickly would open the menu only once.
class MenuMnemonic : public QObject {
public:
    explicit MenuMnemonic(QToolButton* button) : QObject(button), button_(button) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(e)->isAmbiguous()) return false;
        if (button_->isEnabled() && button_->isVisible()) button_->showMenu();
        return true;
    }

private:
    QToolButton* button_;
};

// Enter in a ring changes nothing, and goes no further: a window's command that holds the key
// (the font window's OK holds Return) must not run because the user pressed Enter on a ring.
// The ring's open list still takes Enter to choose an item (the list is a window of its own).
class RingKeepsEnter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        e->accept();  // a shortcut override accepted keeps the key from every shortcut
        return true;
    }
};

QMenu* MenuOf(int panel, int control) {
    ControlEntry* c = FindControl(panel, control);
    if (!c) return nullptr;
    if (auto* m = qobject_cast<QMenu*>(c->widget.data())) return m;
    auto* b = qobject_cast<QToolButton*>(c->widget.data());
    return b ? b->menu() : nullptr;
}

}  // namespace

// A numeric field takes its typed text only on Enter or when it loses the focus, and a
// command started by a shortcut or a mnemonic moves no focus. So before any command runs,
// the field holding the focus in each window takes the text it shows (text it cannot take
// goes back to its value, as on leaving the field): every command, however it is started,
// reads exactly what the fields show.
void TakeTypedText() {
    for (PanelEntry& p : AllPanels()) {
        if (!p.window) continue;
        for (QWidget* w = p.window->focusWidget(); w && w != p.window; w = w->parentWidget())
            if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
                s->interpretText();
                break;
            }
    }
}

void StartCommand(int panel, int control) {
    TakeTypedText();
    if (QuietScope::active()) return;
    // Every panel's watcher hears that a command starts (a watcher may remove itself or
    // another's: each is looked up as it is called).
    std::vector<int> watched;
    for (size_t h = 0; h < AllPanels().size(); ++h)
        if (AllPanels()[h].window && AllPanels()[h].changeWatcher) watched.push_back(static_cast<int>(h));
    for (int h : watched)
        if (PanelEntry* p = FindPanel(h); p && p->changeWatcher) p->changeWatcher(panel, control, EVENT_COMMIT, nullptr, 0, 0);
}

void DeliverCommand(int panel, int control) { Deliver(panel, control, EVENT_COMMIT); }

void Bind(int panel, int control, QWidget* w) {
    auto fire = [panel, control](int ev) { Deliver(panel, control, ev); };
    // A numeric field takes its text on Enter, Tab, leaving it or a command (TakeTypedText),
    // never at each keystroke: a value typed is one change, and "2" on the way to "210" is none.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) box->setKeyboardTracking(false);
    auto watchFocus = [&] { w->installEventFilter(new PanelEvents(panel, control, w)); };
    switch (KindOf(w)) {
        case ControlKind::Menu: {
            if (auto* m = qobject_cast<QMenu*>(w)) {
                // A menu of the menu bar: its entries are the program's to set as it opens.
                QObject::connect(m, &QMenu::aboutToShow, w, [fire] { fire(EVENT_MENU_OPENING); });
                break;
            }
            // The click shows the menu at once; its entries are the program's to set.
            auto* tool = static_cast<QToolButton*>(w);
            auto* menu = new QMenu(w);
            tool->setMenu(menu);
            tool->setPopupMode(QToolButton::InstantPopup);
            tool->installEventFilter(new MenuMnemonic(tool));
            QObject::connect(menu, &QMenu::aboutToShow, w, [fire] { fire(EVENT_MENU_OPENING); });
            break;
        }
        case ControlKind::OnOff:
            QObject::connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, w, [fire] { fire(EVENT_VAL_CHANGED); });
            break;
        case ControlKind::Command:
        case ControlKind::Button: {
            auto* b = static_cast<QAbstractButton*>(w);
            QObject::connect(b, &QAbstractButton::clicked, w, [fire] { fire(EVENT_COMMIT); });
            // A command's shortcut (Ctrl+S) takes the place of the mnemonic its caption
            // underlines (Alt+S); both start the command, as the caption promises.
            const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
            if (!mnemonic.isEmpty() && mnemonic != b->shortcut()) {
                auto* key = new QShortcut(mnemonic, b);
                QObject::connect(key, &QShortcut::activated, b, [b] {
                    if (b->isEnabled() && b->isVisible()) b->animateClick();
                });
            }
            break;
        }
        case ControlKind::Double:
            if (auto* step = dynamic_cast<StepSpinBox*>(w)) step->adoptRange();
            QObject::connect(static_cast<QDoubleSpinBox*>(w), &QDoubleSpinBox::valueChanged, w,
                             [panel, control] { DeliverValue(panel, control); });
            watchFocus();
            WatchTyping(panel, control, w);
            break;
        case ControlKind::Integer:
            if (auto* hex = dynamic_cast<HexSpinBox*>(w)) hex->adoptRange();
            QObject::connect(static_cast<QSpinBox*>(w), &QSpinBox::valueChanged, w,
                             [panel, control] { DeliverValue(panel, control); });
            watchFocus();
            WatchTyping(panel, control, w);
            break;
        case ControlKind::TextBox:
            QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, w,
                             [fire] { fire(EVENT_VAL_CHANGED); });
            watchFocus();
            break;
        case ControlKind::List:
            QObject::connect(static_cast<QListWidget*>(w), &QListWidget::currentRowChanged, w,
                             [fire] { fire(EVENT_VAL_CHANGED); });
            break;
        case ControlKind::Ring: {
            // The value of each item: the itemValues property ("1,0"), else the item's index.
            auto* c = static_cast<QComboBox*>(w);
            const QStringList values = w->property("itemValues").toString().split(',', Qt::SkipEmptyParts);
            for (int i = 0; i < c->count(); ++i)
                c->setItemData(i, i < values.size() ? values[i].trimmed().toInt() : i);
            QObject::connect(c, &QComboBox::currentIndexChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
            if (!c->isEditable()) c->installEventFilter(new RingKeepsEnter(c));
            break;
        }
        case ControlKind::Line:
            QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, w, [fire] { fire(EVENT_VAL_CHANGED); });
            watchFocus();
            break;
        case ControlKind::Label:
        case ControlKind::Status:
        case ControlKind::Canvas:
        case ControlKind::Other:
            break;  // nothing a user does to these reaches the program
    }
}

void SetDropHandler(int panel, DropHandler handler, const QStringList& suffixes) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return;
    p->drop = handler;
    p->dropSuffixes = suffixes;
    p->window->setAcceptDrops(handler != nullptr);
    if (handler && !p->dropsWatched) {
        // The window's controls see a file dropped on them first: a text box would take the
        // file's name as text (a file manager offers it as text too), a field would swallow
        // it. The window's own handling comes before theirs.
        auto* drops = new PanelEvents(panel, -1, p->window);
        p->window->installEventFilter(drops);
        for (QWidget* c : p->window->findChildren<QWidget*>()) c->installEventFilter(drops);
        p->dropsWatched = true;
    }
}

}  // namespace tarnell::rte

using namespace tarnell::rte;

int RunUserInterface() { return QApplication::exec(); }

int QuitUserInterface(int code) {
    QCoreApplication::exit(code);
    return 0;
}

int ProcessSystemEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

int InstallPanelChangeWatcher(int panel, CtrlCallbackPtr fn) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return UIE_NO_SUCH_PANEL;
    p->changeWatcher = fn;
    return 0;
}

int ClearMenuEntries(int panel, int control) {
    QMenu* m = MenuOf(panel, control);
    if (!m) return FindControl(panel, control) ? UIE_WRONG_KIND : UIE_NO_SUCH_CONTROL;
    m->clear();
    return 0;
}

int AddMenuEntry(int panel, int control, const char* label, CtrlCallbackPtr fn, int value) {
    QMenu* m = MenuOf(panel, control);
    if (!m) return FindControl(panel, control) ? UIE_WRONG_KIND : UIE_NO_SUCH_CONTROL;
    QAction* a = m->addAction(QString::fromUtf8(label));
    QObject::connect(a, &QAction::triggered, m, [panel, control, fn, value] {
        if (QuietScope::active() || !fn) return;
        StartCommand(panel, control);  // a menu entry is a command like any other
        fn(panel, control, EVENT_COMMIT, nullptr, value, 0);
    });
    return 0;
}
