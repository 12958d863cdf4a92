// The font window fits the screen it appears on, with its title bar and a desktop panel: the
// previews are enlarged by the largest whole factor that fits, and never by a fraction.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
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
#include "tests/fixtures/image_builder.h"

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

    // The two previews side by side begin at the same height, whatever the captions above them
    // say and whatever the scale: glyph row k of code c is on the same screen line in both.
    void bothPreviewsBeginOnOneLine_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("fontBlock");  // the image holds fonts of its own
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("scale");
        const QString lat2 = "/usr/share/consolefonts/Lat2-VGA16.psf.gz";
        const QString ega = QString::fromStdString(fixtures::RealCpi("EGA.CPI"));
        for (int scale : {1, 2, 3}) {
            for (int rows : {16, 14, 8}) {
                QTest::addRow("console font, %d rows, x%d", rows, scale) << lat2 << true << rows << scale;
                QTest::addRow("CPI file, %d rows, x%d", rows, scale) << ega << true << rows << scale;
            }
            QTest::addRow("console font, image without fonts, x%d", scale) << lat2 << false << 16 << scale;
            QTest::addRow("CPI file, image without fonts, x%d", scale) << ega << false << 16 << scale;
        }
    }

    void bothPreviewsBeginOnOneLine() {
        QFETCH(QString, file);
        QFETCH(bool, fontBlock);
        QFETCH(int, rows);
        QFETCH(int, scale);
        QVERIFY2(QFileInfo::exists(file), qPrintable(file + ": scripts/setup installs console-setup-linux"));
        QVERIFY2(program_.start({.show = true}), program_.why());
        fixtures::ImageBuilder img = fixtures::ImageBuilder::GeForce2();
        if (fontBlock) img.fontBlock();
        QVERIFY(program_.openImage(img.bytes()));
        program_.chooseFile(file.toStdString());
        QVERIFY(program_.click(MAIN_FONT));
        QWidget* w = rte::PanelWidget(fp);
        QVERIFY(w->isVisible());
        // The rows chosen as a user does, with the selector's keys.
        auto* height = qobject_cast<QComboBox*>(rte::CtrlWidget(fp, FONT_HEIGHT));
        height->setFocus();
        const int want = height->findData(rows);
        for (int i = 0; i < 3 && height->currentIndex() < want; ++i) QTest::keyClick(height, Qt::Key_Down);
        for (int i = 0; i < 3 && height->currentIndex() > want; ++i) QTest::keyClick(height, Qt::Key_Up);
        QCOMPARE(height->currentData().toInt(), rows);
        for (int id : {FONT_CANVAS, FONT_IMAGE_CANVAS}) rte::SetCanvasScale(fp, id, scale);
        rte::FitPanelInto(fp, QSize(10000, 10000));
        w->layout()->activate();
        QApplication::processEvents();
        QWidget* selected = rte::CtrlWidget(fp, FONT_CANVAS);
        QWidget* own = rte::CtrlWidget(fp, FONT_IMAGE_CANVAS);
        const QString note = qobject_cast<QLabel*>(rte::CtrlWidget(fp, FONT_IMAGE_NOTE))->text();
        QCOMPARE(selected->height(), own->height());
        QCOMPARE(own->mapTo(w, QPoint(0, 0)).y(), selected->mapTo(w, QPoint(0, 0)).y());
        // Both captions sit directly above their previews, on one line.
        QWidget* caption = rte::CtrlWidget(fp, FONT_IMAGE_NOTE);
        QVERIFY2(caption->mapTo(w, QPoint(0, caption->height())).y() <= own->mapTo(w, QPoint(0, 0)).y(),
                 qPrintable(note));
        QVERIFY2(own->mapTo(w, QPoint(0, 0)).y() - caption->mapTo(w, QPoint(0, 0)).y() <= 3 * caption->fontMetrics().height(),
                 qPrintable(note));
        program_.reset();
    }
};

QTEST_MAIN(FontWindowFitTest)
#include "font_window_fit_test.moc"
