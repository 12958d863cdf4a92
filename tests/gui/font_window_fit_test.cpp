// The font window fits the screen it appears on, with its title bar and a desktop panel: the
// previews are enlarged by the largest whole factor that fits, and never by a fraction.
#include <QLayout>
#include <QtTest>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/font_window_fit.h"
#include "app/globals.h"
#include "app/rte/canvas_widget.h"
#include "app/rte/dialogs.h"
#include "app/rte/geometry.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;

namespace {

int Scale(int id) { return qobject_cast<rte::CanvasWidget*>(rte::CtrlWidget(fp, id))->scale(); }

// The room the window takes on screen at the previews' present scale.
QSize OnScreen() {
    QWidget* w = rte::PanelWidget(fp);
    w->layout()->activate();
    return w->size().expandedTo(w->minimumSizeHint()) + QSize(kFrameRoom, kTitleBarRoom);
}

bool Fits(QSize need, QSize room) { return need.width() <= room.width() && need.height() <= room.height(); }

}  // namespace

class FontWindowFitTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;

private slots:
    void initTestCase() {
        QVERIFY2(program_.start({.show = false}), program_.why());
    }

    void largestWholeScaleThatFits_data() {
        QTest::addColumn<QSize>("free");
        QTest::addColumn<int>("atLeast");
        // 1366 x 768 less a 48-pixel panel; full HD less a panel; 4K.
        QTest::newRow("1366x768") << QSize(1366, 768 - kPanelRoom) << 1;
        QTest::newRow("1920x1080") << QSize(1920, 1080 - kPanelRoom) << 2;
        QTest::newRow("3840x2160") << QSize(3840, 2160 - kPanelRoom) << 3;
    }

    void largestWholeScaleThatFits() {
        QFETCH(QSize, free);
        QFETCH(int, atLeast);
        const int s = FitFontWindow(free);
        QVERIFY(s >= atLeast && s <= kMaxPreviewScale);
        QCOMPARE(Scale(FONT_CANVAS), s);
        QCOMPARE(Scale(FONT_IMAGE_CANVAS), s);  // both previews alike
        QVERIFY2(Fits(OnScreen(), free), qPrintable(QString("%1x%2 at scale %3")
                                                        .arg(OnScreen().width())
                                                        .arg(OnScreen().height())
                                                        .arg(s)));
        // One step larger would not fit (where the largest scale is not reached).
        if (s < kMaxPreviewScale) {
            for (int id : {FONT_CANVAS, FONT_IMAGE_CANVAS})
                qobject_cast<rte::CanvasWidget*>(rte::CtrlWidget(fp, id))->setScale(s + 1);
            QVERIFY(!Fits(rte::PanelSizeNeeded(fp) + QSize(kFrameRoom, kTitleBarRoom), free));
        }
        // The window is put back to fit the smaller screen when it is fitted again.
        FitFontWindow(free);
        QVERIFY(Fits(OnScreen(), free));
    }

    void fittedEachTimeItIsShown() {
        FitFontWindow(QSize(100000, 100000));
        QCOMPARE(Scale(FONT_CANVAS), kMaxPreviewScale);
        DisplayPanel(fp);  // the offscreen screen is far smaller than that
        QVERIFY(Scale(FONT_CANVAS) < kMaxPreviewScale);
        QCOMPARE(Scale(FONT_CANVAS), FitFontWindow(FreeScreenArea()));
        HidePanel(fp);
    }
};

QTEST_MAIN(FontWindowFitTest)
#include "font_window_fit_test.moc"
