#include "app/font_window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/canvas_widget.h"
#include "app/rte/rte_qt.h"

namespace tarnell::app {

namespace {

void SetPreviewScale(int s) {
    for (int id : {FONT_CANVAS, FONT_IMAGE_CANVAS})
        if (auto* c = qobject_cast<rte::CanvasWidget*>(rte::CtrlWidget(fp, id))) c->setScale(s);
}

int PreviewScale() {
    auto* c = qobject_cast<rte::CanvasWidget*>(rte::CtrlWidget(fp, FONT_CANVAS));
    return c ? c->scale() : 1;
}

QSize Needed(QWidget* w) {
    if (w->layout()) w->layout()->activate();
    return w->sizeHint().expandedTo(w->minimumSizeHint()) + QSize(kFrameRoom, kTitleBarRoom);
}

class FitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) FitFontWindow(FreeScreenArea());
        return false;
    }
};

}  // namespace

int FitFontWindow(QSize available) {
    QWidget* w = rte::PanelWidget(fp);
    if (!w) return 1;
    const int before = PreviewScale();
    int s = kMaxPreviewScale;
    for (; s > 1; --s) {
        SetPreviewScale(s);
        const QSize need = Needed(w);
        if (need.width() <= available.width() && need.height() <= available.height()) break;
    }
    SetPreviewScale(s);
    const QSize need = Needed(w) - QSize(kFrameRoom, kTitleBarRoom);
    const QSize room = available - QSize(kFrameRoom, kTitleBarRoom);
    if (s != before || w->width() > room.width() || w->height() > room.height())
        w->resize(need.boundedTo(room).expandedTo(w->minimumSizeHint()));
    return s;
}

QSize FreeScreenArea() {
    QScreen* screen = nullptr;
    if (QWidget* m = rte::PanelWidget(mp); m && m->isVisible()) screen = m->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return QSize(1366, 768 - kPanelRoom);
    const QRect free = screen->availableGeometry();
    return free == screen->geometry() ? free.size() - QSize(0, kPanelRoom) : free.size();
}

void FitFontWindowWhenShown() {
    if (QWidget* w = rte::PanelWidget(fp)) w->installEventFilter(new FitOnShow(w));
}

}  // namespace tarnell::app
