#include "app/rte/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace tarnell::rte {

namespace {

class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName("tarnellFocusRing");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kFocusRingWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        const qreal half = kFocusRingWidth / 2.0;
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
};

// Keeps the ring around the focused control as the control (or a container it lies in) moves,
// resizes, hides or goes.
class Follower : public QObject {
public:
    explicit Follower(QObject* parent) : QObject(parent) {}

    void follow(QWidget* w) {
        unwatch();
        // Only controls inside a window (not a window itself, nor a popup's own parts).
        if (!w || w->isWindow() || !w->parentWidget() || (w->window()->windowFlags() & Qt::Popup) == Qt::Popup) {
            if (ring_) ring_->hide();
            return;
        }
        target_ = w;
        w->installEventFilter(this);
        place();
    }

    QWidget* ring() const { return ring_ && ring_->isVisible() ? ring_.data() : nullptr; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == target_ || watches(o)) {
            switch (e->type()) {
                case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Hide:
                case QEvent::EnabledChange: case QEvent::ParentChange:
                    place();
                    break;
                default: break;
            }
        }
        return false;
    }

private:
    // True for the part of a scrolled view its contents are seen through: a ring drawn there
    // is cut where the contents are, not drawn over the view's frame or scroll bars.
    static bool IsViewport(const QWidget* w) {
        const auto* area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
        return area && area->viewport() == w;
    }

    bool watches(const QObject* o) const {
        for (const QPointer<QWidget>& c : containers_)
            if (c.data() == o) return true;
        return false;
    }

    void unwatch() {
        if (target_) target_->removeEventFilter(this);
        for (const QPointer<QWidget>& c : containers_)
            if (c) c->removeEventFilter(this);
        containers_.clear();
        target_ = nullptr;
    }

    void place() {
        QWidget* w = target_;
        if (!w || !w->isVisible() || !w->hasFocus()) {
            if (ring_) ring_->hide();
            return;
        }
        // The ring goes in the nearest container that holds all of it: a control at the edge of
        // a tight one (a dialog's row of buttons, a panel without margins) would have its ring
        // cut there. The containers between follow too, so that the ring moves with them.
        const int out = kFocusRingOutside + kFocusRingWidth;
        QRect at = w->geometry().adjusted(-out, -out, out, out);
        QWidget* host = w->parentWidget();
        QList<QPointer<QWidget>> between;
        while (!host->rect().contains(at) && !host->isWindow() && !IsViewport(host) && host->parentWidget()) {
            between << host;
            at.translate(host->pos());
            host = host->parentWidget();
        }
        for (const QPointer<QWidget>& c : containers_)
            if (c && !between.contains(c)) c->removeEventFilter(this);
        for (const QPointer<QWidget>& c : between)
            if (!containers_.contains(c)) c->installEventFilter(this);
        containers_ = between;
        if (!ring_ || ring_->parentWidget() != host) {
            delete ring_;
            ring_ = new Ring(host);
        }
        ring_->setGeometry(at);
        ring_->show();
        ring_->raise();
    }

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> containers_;  // between the control and the ring's container
    QPointer<Ring> ring_;
};

QPointer<Follower> g_follower;

}  // namespace

void ShowFocusRing() {
    if (g_follower || !qApp) return;
    g_follower = new Follower(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, g_follower, [](QWidget*, QWidget* now) {
        if (g_follower) g_follower->follow(now);
    });
    g_follower->follow(QApplication::focusWidget());
}

QWidget* FocusRingWidget() { return g_follower ? g_follower->ring() : nullptr; }

}  // namespace tarnell::rte
