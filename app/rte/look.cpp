#include "app/rte/look.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tarnell::rte {

namespace {

bool IsReadOnly(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->isReadOnly();
    return false;
}

// Keeps an edit's background at the window colour while it is read-only, at the base colour
// while it can be edited, also when it changes mode or the application's palette changes.
class ReadOnlyBackground : public QObject {
public:
    explicit ReadOnlyBackground(QWidget* edit) : QObject(edit) {
        edit->installEventFilter(this);
        apply(edit);
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!applying_ && (e->type() == QEvent::ReadOnlyChange || e->type() == QEvent::PaletteChange))
            apply(static_cast<QWidget*>(o));
        return false;
    }

private:
    void apply(QWidget* w) {
        applying_ = true;
        // The widget's own window colour (as its palette has it from the application's), or
        // the base colour the application gives its class, each in its colour group: a
        // dimmed edit takes the style's dimmed colours like every other dimmed control (a
        // spin box's editor included, which would otherwise stay white inside a dimmed frame).
        // Only the base colour is the widget's own: every other role goes on following the
        // application's palette.
        const bool readOnly = IsReadOnly(w);
        const QPalette app = QApplication::palette(w);
        QPalette p = w->palette();
        p.setResolveMask(0);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Base, readOnly ? w->palette().color(g, QPalette::Window) : app.color(g, QPalette::Base));
        w->setPalette(p);
        applying_ = false;
    }

    bool applying_ = false;
};

// One watcher per edit, however often its panel is given the look.
void Watch(QWidget* edit) {
    static const char* const kWatched = "tarnellReadOnlyLook";
    if (edit->property(kWatched).toBool()) return;
    edit->setProperty(kWatched, true);
    new ReadOnlyBackground(edit);
}

}  // namespace

void ApplyLook(QWidget* top) {
    QList<QGroupBox*> boxes = top->findChildren<QGroupBox*>();
    if (auto* g = qobject_cast<QGroupBox*>(top)) boxes.prepend(g);
    for (QGroupBox* g : boxes) {
        // The controls first: once each holds its own weight, the box's bold font reaches none
        // of them (nor what they hold), so no control takes a new font twice.
        for (QWidget* c : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QGroupBox*>(c)) continue;  // a box inside a box: a title of its own
            QFont cf = c->font();
            cf.setBold(false);
            c->setFont(cf);
        }
        QFont f = g->font();
        f.setBold(true);
        g->setFont(f);
    }
    for (QLineEdit* e : top->findChildren<QLineEdit*>()) Watch(e);
    for (QPlainTextEdit* e : top->findChildren<QPlainTextEdit*>()) Watch(e);
    if (qobject_cast<QLineEdit*>(top) || qobject_cast<QPlainTextEdit*>(top)) Watch(top);
}

}  // namespace tarnell::rte
