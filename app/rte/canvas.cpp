/*
 * Draws rows of single-bit points into an off-screen image and paints that image centred and
 * enlarged. Until the pixels are needed, a canvas holds just a fill colour and a list of waiting
 * rows, which pixels() replays into a new image. Drawing asks for a repaint unless a batch is
 * open, and closing the outermost batch asks for one. The functions at the end find the widget by
 * panel and control number and pass the call on.
 */
#include <QPainter>

#include "app/rte/canvas_widget.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"

namespace tarnell::rte {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    resizeImage(289, 286);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Sizing discards the drawing, waiting rows included. The fill is the background of this moment; a
// background set later shows only after a clear.
void CanvasWidget::resizeImage(int w, int h) {
    size_ = QSize(qBound(1, w, 4096), qBound(1, h, 4096));
    fill_ = bg_;
    image_ = QImage();
    pending_.clear();
    updateGeometry();
    update();
}

namespace {

// One row of up to 8 points at (r.x, r.y) in pen, into the w points of line r.y.
inline void DrawRow(QRgb* line, int w, const BitRow& r, QRgb pen) {
    // For a width of 289 this holds for x from 0 to 281. A canvas narrower than 8 never passes, so
    // its points are checked one by one below.
    if (r.x >= 0 && r.x <= w - 8) {
        // The whole row inside: each of its 8 points is the pen where its bit is set, else as
        // it was (a select, not a branch on the bit).
        QRgb* p = line + r.x;
        for (int n = 0; n < 8; ++n) p[n] = (r.bits & (0x80u >> n)) ? pen : p[n];
        return;
    }
    // Across an edge only the points inside are set: at x = -3, bits 3 to 7 land on points 0 to 4.
    for (int n = 0; n < 8; ++n) {
        if (r.bits & (0x80u >> n)) {
            const int px = r.x + n;
            if (px >= 0 && px < w) line[px] = pen;
        }
    }
}

}  // namespace

QImage& CanvasWidget::pixels() const {
    if (image_.isNull()) {
        image_ = QImage(size_, QImage::Format_RGB32);
        image_.fill(fill_);
        // The rows drawn meanwhile, in their order and pens.
        uchar* base = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        // No check of y is needed: drawBitRows kept only rows inside the height, and a change of
        // size empties the list.
        for (const PendingRow& p : pending_)
            DrawRow(reinterpret_cast<QRgb*>(base + p.row.y * stride), size_.width(), p.row, p.pen);
        pending_.clear();
        pending_.shrink_to_fit();
    }
    return image_;
}

void CanvasWidget::setCanvasWidth(int w) { resizeImage(w, size_.height()); }
void CanvasWidget::setCanvasHeight(int h) { resizeImage(size_.width(), h); }
void CanvasWidget::setScale(int s) {
    scale_ = qBound(1, s, 8);
    updateGeometry();
    update();
}

void CanvasWidget::endBatch() {
    // An end without a begin is ignored, so the count never goes below zero.
    if (batch_ > 0 && --batch_ == 0) update();
}

void CanvasWidget::clear(int top, int left, int height, int width) {
    // A negative extent reaches to the far edge: top 10 and height -1 on a canvas 286 high clear
    // 276 lines.
    if (height < 0) height = size_.height() - top;
    if (width < 0) width = size_.width() - left;
    const QRect whole(QPoint(0, 0), size_);
    const QRect r = QRect(left, top, width, height).intersected(whole);
    if (r == whole) {
        // The whole image: one fill, or, while no image is made, the fill it will be made with.
        if (image_.isNull()) {
            fill_ = bg_;
            pending_.clear();
        } else {
            image_.fill(bg_);
        }
        changed();
        return;
    }
    // Clearing a part needs real pixels, since the waiting list can hold rows but no rectangles;
    // this makes the image if there is none.
    QImage& image = pixels();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) line[x] = bg_;
    }
    changed();
}

void CanvasWidget::drawBitRows(const BitRow* rows, size_t count) {
    const int w = size_.width(), h = size_.height();
    bool drawn = false;
    if (image_.isNull()) {
        // Drawn when the image is made.
        for (size_t i = 0; i < count; ++i) {
            const BitRow& r = rows[i];
            if (r.y < 0 || r.y >= h || r.bits == 0) continue;
            // The pen goes with the row, so a later change of pen does not recolour it.
            pending_.push_back({r, pen_});
            drawn = true;
        }
    } else {
        uchar* base = nullptr;
        qsizetype stride = 0;
        for (size_t i = 0; i < count; ++i) {
            const BitRow& r = rows[i];
            if (r.y < 0 || r.y >= h || r.bits == 0) continue;
            if (!base) {
                base = image_.bits();  // detaches once, as the first scanLine would
                stride = image_.bytesPerLine();
            }
            DrawRow(reinterpret_cast<QRgb*>(base + r.y * stride), w, r, pen_);
            drawn = true;
        }
    }
    if (drawn) changed();  // one repaint request stands for each row's
}

QSize CanvasWidget::sizeHint() const { return size_ * scale_; }

void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget is marked opaque, so Qt erases nothing beforehand; without this fill the margins
    // around the image would keep stale pixels.
    p.fillRect(rect(), palette().window());
    const QSize s = size_ * scale_;
    // A widget 300 wide showing 289 points at scale 1 leaves 5 on the left.
    const QPoint at((width() - s.width()) / 2, (height() - s.height()) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(at, s), pixels());
}

}  // namespace tarnell::rte

using tarnell::rte::CanvasWidget;

const Rect VAL_ENTIRE_OBJECT = {0, 0, -1, -1};

Rect MakeRect(int top, int left, int height, int width) { return Rect{top, left, height, width}; }

// Null for a missing control and for one of another kind alike, so the callers answer
// UIE_NO_SUCH_CONTROL to both.
static CanvasWidget* Canvas(int panel, int control) {
    return qobject_cast<CanvasWidget*>(tarnell::rte::CtrlWidget(panel, control));
}

int CanvasStartBatchDraw(int panel, int control) {
    auto* c = Canvas(panel, control);
    if (!c) return UIE_NO_SUCH_CONTROL;
    c->beginBatch();
    return 0;
}
int CanvasEndBatchDraw(int panel, int control) {
    auto* c = Canvas(panel, control);
    if (!c) return UIE_NO_SUCH_CONTROL;
    c->endBatch();
    return 0;
}
int CanvasClear(int panel, int control, Rect r) {
    auto* c = Canvas(panel, control);
    if (!c) return UIE_NO_SUCH_CONTROL;
    c->clear(r.top, r.left, r.height, r.width);
    return 0;
}
int CanvasDrawBitRows(int panel, int control, const BitRow* rows, size_t count) {
    auto* c = Canvas(panel, control);
    if (!c) return UIE_NO_SUCH_CONTROL;
    c->drawBitRows(rows, count);
    return 0;
}

QImage tarnell::rte::CanvasImage(int panel, int control) {
    auto* c = Canvas(panel, control);
    return c ? c->image() : QImage();
}
