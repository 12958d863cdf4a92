#include "app/rte/geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "app/rte/canvas_widget.h"
#include "app/rte/rte_qt.h"

namespace tarnell::rte {

namespace {

class CallOnShow : public QObject {
public:
    CallOnShow(QObject* parent, void (*f)()) : QObject(parent), f_(f) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) f_();
        return false;
    }
private:
    void (*f_)();
};

// Watches a window's layout requests; after each, compares what its contents ask for with the
// most they asked for since the window was shown (at first, the size it was shown at).
class WatchNeed : public QObject {
public:
    WatchNeed(QWidget* window, void (*f)(QSize)) : QObject(window), window_(window), f_(f) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            // Once the window is laid out as it is shown (and fitted to its screen).
            armed_ = false;
            QTimer::singleShot(0, this, [this] {
                most_ = window_->size();
                armed_ = true;
                check();
            });
        } else if (e->type() == QEvent::LayoutRequest && armed_ && !pending_ && window_->isVisible()) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                check();
            });
        }
        return false;
    }

private:
    // What the contents ask for as the window's layout last took it (the layout request it
    // answered came first); no layout is made to run again, which would ask for another check.
    QSize Asked() const { return window_->sizeHint().expandedTo(window_->minimumSizeHint()); }

    void check() {
        if (!window_->isVisible()) return;
        const QSize need = Asked();
        if (need.width() <= most_.width() && need.height() <= most_.height()) return;
        most_ = most_.expandedTo(need);
        f_(need);
    }

    QWidget* window_;
    void (*f_)(QSize);
    QSize most_;
    bool armed_ = false, pending_ = false;
};

}  // namespace

QSize PanelSize(int panel) {
    QWidget* w = PanelWidget(panel);
    return w ? w->size() : QSize();
}

QSize PanelSizeNeeded(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return QSize();
    // Each widget's own layout first, the innermost first: a change inside a group box reaches
    // the layout around the box only once the box's layout has taken it (otherwise only when
    // the box's posted layout request comes), and the contents of a scroll area reach the
    // window's layout only through the area.
    const QList<QWidget*> all = w->findChildren<QWidget*>();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (QLayout* l = (*it)->layout()) l->activate();
    for (QScrollArea* a : w->findChildren<QScrollArea*>()) a->updateGeometry();
    if (w->layout()) w->layout()->activate();
    return w->sizeHint().expandedTo(w->minimumSizeHint());
}

QSize PanelMinimumSize(int panel) {
    QWidget* w = PanelWidget(panel);
    return w ? w->minimumSizeHint() : QSize();
}

void ResizePanel(int panel, QSize size) {
    if (QWidget* w = PanelWidget(panel)) w->resize(size);
}

QSize FitPanelInto(int panel, QSize room) {
    QWidget* w = PanelWidget(panel);
    if (!w) return QSize();
    const QSize need = PanelSizeNeeded(panel);
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    QSize size = need;
    if (need.height() > room.height()) size.rwidth() += bar;
    if (need.width() > room.width()) size.rheight() += bar;
    size = size.boundedTo(room).expandedTo(w->minimumSizeHint());
    w->resize(size);
    return size;
}

int CanvasScale(int panel, int control) {
    auto* c = qobject_cast<CanvasWidget*>(CtrlWidget(panel, control));
    return c ? c->scale() : 1;
}

void SetCanvasScale(int panel, int control, int scale) {
    if (auto* c = qobject_cast<CanvasWidget*>(CtrlWidget(panel, control))) c->setScale(scale);
}

ScreenArea PanelScreenArea(int panel) {
    QScreen* screen = nullptr;
    if (QWidget* w = PanelWidget(panel); w && w->isVisible()) screen = w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    ScreenArea a;
    if (!screen) return a;
    const QRect free = screen->availableGeometry();
    a.found = true;
    a.available = free.size();
    a.panelsReported = free != screen->geometry();
    return a;
}

void WhenPanelShown(int panel, void (*f)()) {
    if (QWidget* w = PanelWidget(panel)) w->installEventFilter(new CallOnShow(w, f));
}

void WhenPanelNeedGrows(int panel, void (*f)(QSize need)) {
    if (QWidget* w = PanelWidget(panel)) w->installEventFilter(new WatchNeed(w, f));
}

}  // namespace tarnell::rte
