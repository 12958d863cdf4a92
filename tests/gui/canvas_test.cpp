// The canvas: rows drawn in one call land as the same rows drawn point by point would, and a
// clear of the whole canvas is the same as a clear of every point.
#include <QImage>
#include <QtTest>

#include <random>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"

using namespace tarnell;
using namespace tarnell::app;

namespace {

// The rows drawn onto image point by point, in order: bit 7 at x, bit 0 at x + 7, in pen;
// points outside the image left out.
QImage DrawnPointByPoint(QImage image, const std::vector<BitRow>& rows, QRgb pen) {
    for (const BitRow& r : rows)
        for (int n = 0; n < 8; ++n)
            if ((r.bits & (0x80u >> n)) && image.rect().contains(r.x + n, r.y)) image.setPixel(r.x + n, r.y, pen);
    return image;
}

}  // namespace

class CanvasTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallCallbackTable(); }

    void rowsInOneCallDrawAsPointByPoint() {
        const int a = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        const int b = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        QVERIFY(a >= 0 && b >= 0);
        const QImage blank = rte::CanvasImage(a, FONT_CANVAS);
        const QRgb pen = rte::CtrlWidget(a, FONT_CANVAS)->property("penColor").value<QColor>().rgb();
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> x(-12, blank.width() + 4), y(-3, blank.height() + 3), bits(0, 255);
        std::vector<BitRow> rows;
        for (int i = 0; i < 3000; ++i) rows.push_back({x(rng), y(rng), static_cast<uint8_t>(bits(rng))});
        // In one call, and in calls of one row each.
        QCOMPARE(CanvasDrawBitRows(a, FONT_CANVAS, rows.data(), rows.size()), 0);
        for (const BitRow& r : rows) QCOMPARE(CanvasDrawBitRows(b, FONT_CANVAS, &r, 1), 0);
        const QImage all = rte::CanvasImage(a, FONT_CANVAS), one = rte::CanvasImage(b, FONT_CANVAS);
        QVERIFY(all != blank);
        QCOMPARE(all, DrawnPointByPoint(blank, rows, pen));
        QCOMPARE(one, all);
        QVERIFY(CanvasDrawBitRows(b, 999, rows.data(), rows.size()) < 0);

        // Clearing the whole canvas and clearing it rectangle by rectangle give the blank.
        QCOMPARE(CanvasClear(a, FONT_CANVAS, VAL_ENTIRE_OBJECT), 0);
        QCOMPARE(rte::CanvasImage(a, FONT_CANVAS), blank);
        QCOMPARE(CanvasClear(b, FONT_CANVAS, MakeRect(0, 0, blank.height(), blank.width() - 1)), 0);
        QCOMPARE(CanvasClear(b, FONT_CANVAS, MakeRect(0, blank.width() - 1, -1, -1)), 0);
        QCOMPARE(rte::CanvasImage(b, FONT_CANVAS), blank);
        DiscardPanel(a);
        DiscardPanel(b);
    }
};

QTEST_MAIN(CanvasTest)
#include "canvas_test.moc"
