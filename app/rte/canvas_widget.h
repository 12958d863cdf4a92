// A canvas control: draws into an off-screen image and shows it scaled up by a
// whole factor.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstddef>
#include <vector>

#include "app/rte/rte.h"

namespace tarnell::rte {

class CanvasWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int canvasWidth READ canvasWidth WRITE setCanvasWidth)
    Q_PROPERTY(int canvasHeight READ canvasHeight WRITE setCanvasHeight)
    Q_PROPERTY(int scale READ scale WRITE setScale)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    explicit CanvasWidget(QWidget* parent = nullptr);

    int canvasWidth() const { return size_.width(); }
    int canvasHeight() const { return size_.height(); }
    void setCanvasWidth(int w);
    void setCanvasHeight(int h);
    int scale() const { return scale_; }
    void setScale(int s);
    QColor penColor() const { return QColor::fromRgb(pen_); }
    void setPenColor(const QColor& c) { pen_ = c.rgb(); }
    QColor backgroundColor() const { return QColor::fromRgb(bg_); }
    void setBackgroundColor(const QColor& c) { bg_ = c.rgb(); }

    const QImage& image() const { return pixels(); }
    void beginBatch() { ++batch_; }
    void endBatch();
    void clear(int top, int left, int height, int width);
    // Rows of up to 8 points, in order (see CanvasDrawBitRows).
    void drawBitRows(const BitRow* rows, size_t count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void resizeImage(int w, int h);
    void changed() {
        if (batch_ == 0) update();
    }
    // The image is made when first drawn, shown or asked for (a canvas of a window not yet
    // shown costs nothing at start-up), filled with the background it had when last sized.
    // The rows drawn before then wait in pending_ with their pens.
    QImage& pixels() const;
    struct PendingRow {
        BitRow row;
        QRgb pen;
    };
    QSize size_;
    QRgb fill_ = qRgb(255, 255, 255);
    mutable QImage image_;
    mutable std::vector<PendingRow> pending_;
    int scale_ = 1;
    QRgb pen_ = qRgb(0, 0, 0);
    QRgb bg_ = qRgb(255, 255, 255);
    int batch_ = 0;
};

}  // namespace tarnell::rte
