// The canvas: rows drawn in one call land as the same rows drawn one by one, and a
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

class CanvasTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallCallbackTable(); }

    void rowsInOneCallDrawAsOneByOne() {
        const int a = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        const int b = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        QVERIFY(a >= 0 && b >= 0);
        const QImage blank = rte::CanvasImage(a, FONT_CANVAS);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> x(-12, blank.width() + 4), y(-3, blank.height() + 3), bits(0, 255);
        std::vector<BitRow> rows;
        for (int i = 0; i < 3000; ++i) rows.push_back({x(rng), y(rng), static_cast<uint8_t>(bits(rng))});
        for (const BitRow& r : rows) QCOMPARE(CanvasDrawBits(a, FONT_CANVAS, r.x, r.y, r.bits), 0);
        QCOMPARE(CanvasDrawBitRows(b, FONT_CANVAS, rows.data(), rows.size()), 0);
        const QImage one = rte::CanvasImage(a, FONT_CANVAS), all = rte::CanvasImage(b, FONT_CANVAS);
        QVERIFY(one != blank);
        QCOMPARE(all, one);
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
