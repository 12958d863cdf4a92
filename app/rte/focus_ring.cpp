#include "app/rte/focus_ring.h"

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

// Keeps the ring around the focused control as the control moves, resizes, hides or goes.
class Follower : public QObject {
public:
    explicit Follower(QObject* parent) : QObject(parent) {}

    void follow(QWidget* w) {
        if (target_) target_->removeEventFilter(this);
        target_ = nullptr;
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
        if (o == target_) {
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
    void place() {
        QWidget* w = target_;
        if (!w || !w->isVisible() || !w->hasFocus()) {
            if (ring_) ring_->hide();
            return;
        }
        QWidget* parent = w->parentWidget();
        if (!ring_ || ring_->parentWidget() != parent) {
            delete ring_;
            ring_ = new Ring(parent);
        }
        const int out = kFocusRingOutside + kFocusRingWidth;
        ring_->setGeometry(w->geometry().adjusted(-out, -out, out, out));
        ring_->show();
        ring_->raise();
    }

    QPointer<QWidget> target_;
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
