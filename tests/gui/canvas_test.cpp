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

    // A canvas makes its image only when it is first shown or asked for: what was drawn and
    // cleared before then (in any pens, whole and in part) is there as if drawn on the image.
    void drawingBeforeTheImageIsMadeLandsTheSame() {
        const int early = LoadPanel(0, TARNELL_UIR, kFontPanelResource);  // its image made first
        const int late = LoadPanel(0, TARNELL_UIR, kFontPanelResource);   // made at the end
        QVERIFY(early >= 0 && late >= 0);
        const QImage blank = rte::CanvasImage(early, FONT_CANVAS);
        QWidget* ce = rte::CtrlWidget(early, FONT_CANVAS);
        QWidget* cl = rte::CtrlWidget(late, FONT_CANVAS);
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> x(-12, blank.width() + 4), y(-3, blank.height() + 3), bits(0, 255);
        auto someRows = [&] {
            std::vector<BitRow> rows;
            for (int i = 0; i < 500; ++i) rows.push_back({x(rng), y(rng), static_cast<uint8_t>(bits(rng))});
            return rows;
        };
        const std::vector<BitRow> first = someRows(), second = someRows(), third = someRows();
        for (int panel : {early, late}) {
            QWidget* c = panel == early ? ce : cl;
            c->setProperty("penColor", QColor(200, 10, 10));
            QCOMPARE(CanvasDrawBitRows(panel, FONT_CANVAS, first.data(), first.size()), 0);
            QCOMPARE(CanvasClear(panel, FONT_CANVAS, VAL_ENTIRE_OBJECT), 0);  // the rows go
            c->setProperty("backgroundColor", QColor(0, 0, 90));
            QCOMPARE(CanvasClear(panel, FONT_CANVAS, VAL_ENTIRE_OBJECT), 0);  // in the new background
            QCOMPARE(CanvasDrawBitRows(panel, FONT_CANVAS, second.data(), second.size()), 0);
            c->setProperty("penColor", QColor(10, 220, 10));
            QCOMPARE(CanvasDrawBitRows(panel, FONT_CANVAS, third.data(), third.size()), 0);
        }
        const QImage want = rte::CanvasImage(early, FONT_CANVAS);
        QCOMPARE(rte::CanvasImage(late, FONT_CANVAS), want);
        QVERIFY(want != blank);
        // A part cleared after rows were drawn, before the image is made.
        const int part = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        QVERIFY(part >= 0);
        rte::CtrlWidget(part, FONT_CANVAS)->setProperty("penColor", QColor(10, 220, 10));
        QCOMPARE(CanvasDrawBitRows(part, FONT_CANVAS, third.data(), third.size()), 0);
        QCOMPARE(CanvasClear(part, FONT_CANVAS, MakeRect(10, 20, 50, 60)), 0);
        QCOMPARE(CanvasDrawBitRows(early, FONT_CANVAS, nullptr, 0), 0);
        QImage cleared = DrawnPointByPoint(blank, third, qRgb(10, 220, 10));
        for (int yy = 10; yy < 60; ++yy)
            for (int xx = 20; xx < 80; ++xx) cleared.setPixel(xx, yy, blank.pixel(0, 0));
        QCOMPARE(rte::CanvasImage(part, FONT_CANVAS), cleared);
        DiscardPanel(early);
        DiscardPanel(late);
        DiscardPanel(part);
    }
};

QTEST_MAIN(CanvasTest)
#include "canvas_test.moc"
