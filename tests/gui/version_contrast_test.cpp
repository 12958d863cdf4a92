// The version line is readable: the text as drawn has at least the 4.5:1 contrast against its
// background that accessibility guidelines ask for body text, in a light and a dark palette.
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>
#include <map>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "tests/fixtures/palettes.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::DarkPalette;

namespace {

double Luminance(QRgb c) {
    const auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class VersionContrastTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;

private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    }

    void versionLineContrast_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << false;
        QTest::newRow("dark palette") << true;
    }

    void versionLineContrast() {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        QVERIFY2(program_.start(), program_.why());
        QWidget* line = rte::CtrlWidget(mp, MAIN_VERSION_LINE);
        QVERIFY(line);
        const QImage img = line->grab().toImage();
        // The background is the colour most pixels have; the text's colour is the one that
        // differs from it most (the glyphs' cores, not their smoothed edges).
        std::map<QRgb, int> count;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++count[img.pixel(x, y) | 0xFF000000];
        QRgb bg = 0;
        int most = -1;
        for (const auto& [c, n] : count)
            if (n > most) most = n, bg = c;
        QRgb text = bg;
        for (const auto& [c, n] : count)
            if (Contrast(c, bg) > Contrast(text, bg)) text = c;
        QVERIFY2(count.size() > 2, "no text drawn");
        const double ratio = Contrast(text, bg);
        QVERIFY2(ratio >= 4.5, qPrintable(QString("contrast %1:1 (text %2 on %3)")
                                             .arg(ratio, 0, 'f', 2)
                                             .arg(QColor(text).name(), QColor(bg).name())));
        // The background is the window's own, so the line reads as the rest of the window.
        QCOMPARE(QColor(bg), QApplication::palette().color(QPalette::Window));
        HidePanel(mp);
    }
};

QTEST_MAIN(VersionContrastTest)
#include "version_contrast_test.moc"
