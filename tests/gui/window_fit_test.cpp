// Both windows fit every screen a user meets, at every scale from 100% to 200%: with their
// title bar and a desktop panel, and nothing cut off (the main window scrolls its contents
// where the screen is too small for them, so that each control can be brought into view).
#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <cmath>

#include "app/controls.h"
#include "app/font_window_fit.h"
#include "app/main_window_fit.h"
#include "app/rte/geometry.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

// What the window takes on screen: its size (at least what its contents must have) with
// the frame and the title bar.
QSize OnScreen(QWidget* w) {
    w->layout()->activate();
    return w->size().expandedTo(w->minimumSizeHint()) + QSize(kFrameRoom, kTitleBarRoom);
}

bool Fits(QSize need, QSize room) { return need.width() <= room.width() && need.height() <= room.height(); }

// Lets the window take its new size, as it does on a user's screen.
void Settle(QWidget* w, QSize size, bool reach = true) {
    for (int i = 0; i < 20 && (w->size() == size) != reach; ++i) QTest::qWait(5);
    QApplication::processEvents();
}

QString Size(QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

// The free room of a screen of `pixels` at `scale`, in the window's own (scaled) pixels,
// less a desktop panel.
QSize FreeRoom(QSize pixels, double scale) {
    return QSize(static_cast<int>(std::floor(pixels.width() / scale)),
                 static_cast<int>(std::floor(pixels.height() / scale)) - kPanelRoom);
}

// The controls a user sees and uses in a window: every visible widget of its own, less the
// parts of the scroll area itself.
QList<QWidget*> Controls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith("qt_") || qobject_cast<QScrollBar*>(w)) continue;
        if (qobject_cast<QScrollArea*>(w) || w->objectName() == "mainContents" || w->objectName() == "tarnellFocusRing")
            continue;
        if (w->property("ctrlId").isValid() || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            out << w;
    }
    return out;
}

// The part of w that shows what it holds: a label or field wider than its text, its text's
// width from its start.
// A list or text box scrolls what it holds: of it, the least size it takes.
QSize Used(QWidget* w) {
    if (qobject_cast<QAbstractScrollArea*>(w)) return w->size().boundedTo(w->minimumSizeHint());
    return w->size().boundedTo(w->sizeHint().expandedTo(w->minimumSizeHint()));
}

// True when what w shows lies wholly in its window (each parent's rectangle holds it).
bool WhollyShown(QWidget* w) {
    const QRect mine(w->mapTo(w->window(), QPoint(0, 0)), Used(w));
    for (QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        const QRect theirs(p->mapTo(p->window(), QPoint(0, 0)), p->size());
        if (!theirs.contains(mine)) return false;
    }
    return true;
}

// True when a user sees all of c: at once, or scrolled to (in the scroll area's viewport
// when it fits there; a control larger than the viewport, only where the screen is smaller
// than every screen of the table but the smallest, lies inside what the area scrolls over).
bool Reachable(QWidget* c, QScrollArea* scroll) {
    if (WhollyShown(c)) return true;
    QWidget* contents = scroll->widget();
    if (!contents->isAncestorOf(c)) return false;
    const QSize view = scroll->viewport()->size(), used = Used(c);
    if (used.width() <= view.width() && used.height() <= view.height()) return false;
    return contents->rect().contains(QRect(c->mapTo(contents, QPoint(0, 0)), used));
}

// Sign-on text as a card's image carries it: four lines in each area.
std::vector<uint8_t> FourLinesEach(ImageBuilder b) {
    std::vector<uint8_t> area1, area2;
    for (const char* line : {"GeForce2 MX VGA BIOS", "Version 3.11.01.24.00", "Copyright (C) 1996-2001 NVIDIA Corp.",
                             "Chip Rev A3"})
        for (const char* c = line;; ++c) {
            if (!*c) {
                area1.insert(area1.end(), {0x0D, 0x0A, 0x00});
                break;
            }
            area1.push_back(static_cast<uint8_t>(*c));
        }
    for (const char* line : {"64.0MB SDRAM", "Tarnell Labs", "Test Board", "Rev A"})
        for (const char* c = line;; ++c) {
            if (!*c) {
                area2.insert(area2.end(), {0x0D, 0x0A, 0x00});
                break;
            }
            area2.push_back(static_cast<uint8_t>(*c));
        }
    std::vector<uint8_t> info = area1;
    info.push_back(0x00);
    info.insert(info.end(), area2.begin(), area2.end());
    info.insert(info.end(), {'.', '0', 'M', 'B'});
    return b.infoArea(info, static_cast<uint16_t>(area1.size())).fixChecksum().bytes();
}

// Every control of the window shows whole without scrolling, and the window has no scroll bar.
QString AllAtOnce(QWidget* w) {
    auto* scroll = w->findChild<QScrollArea*>();
    if (!scroll) return "no scroll area";
    if (scroll->verticalScrollBar()->isVisible()) return "a vertical scroll bar in " + Size(w->size());
    if (scroll->horizontalScrollBar()->isVisible()) return "a horizontal scroll bar in " + Size(w->size());
    QWidget* contents = scroll->widget();
    const QSize need = contents->sizeHint();
    if (contents->width() < need.width() || contents->height() < need.height())
        return "contents " + Size(contents->size()) + " squeezed below " + Size(need);
    for (QWidget* c : Controls(w))
        if (!WhollyShown(c)) return c->objectName() + " not wholly in view in " + Size(w->size());
    return {};
}

// What the main window was last told its contents ask for, and how often it was told.
QSize g_need;
int g_grown = 0;

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;

    void screens() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        for (QSize s : {QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160)})
            for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
                QTest::newRow(qPrintable(QString("%1 at %2").arg(Size(s)).arg(scale))) << s << scale;
    }

private slots:
    void initTestCase() {
        QVERIFY2(program_.start({.show = false}), program_.why());
        // An image fills every field, so the window is as large as it becomes.
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
        DisplayPanel(mp);
    }

    void mainWindowFits_data() { screens(); }
    void mainWindowFits() {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        const QSize room = FreeRoom(pixels, scale);
        QWidget* w = program_.mainWindow();
        Settle(w, FitMainWindow(room));
        QVERIFY2(Fits(OnScreen(w), room), qPrintable(Size(OnScreen(w)) + " in " + Size(room)));

        auto* scroll = w->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* contents = scroll->widget();
        const QSize need = contents->sizeHint();
        const bool roomForAll = Fits(w->sizeHint() + QSize(kFrameRoom, kTitleBarRoom), room);
        // Where the screen has the room, the window shows all of it at once.
        if (roomForAll) {
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            QVERIFY(contents->size().width() >= need.width() && contents->size().height() >= need.height());
        }
        // Each control shows whole, at once or once scrolled to.
        for (QWidget* c : Controls(w)) {
            // The menu bar and the status bar lie outside the scrolled part: always in view.
            if (!contents->isAncestorOf(c)) {
                QVERIFY2(WhollyShown(c), qPrintable(c->objectName() + " cut off in " + Size(w->size())));
                continue;
            }
            const QRect r(c->mapTo(contents, QPoint(0, 0)), Used(c));
            scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
            QApplication::processEvents();
            QVERIFY2(Reachable(c, scroll), qPrintable(c->objectName() + " cut off in " + Size(w->size())));
        }
    }

    void fontWindowFits_data() { screens(); }
    void fontWindowFits() {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        const QSize room = FreeRoom(pixels, scale);
        QWidget* w = program_.fontWindow();
        if (!w->isVisible()) DisplayPanel(fp);
        const QSize before = w->size();
        FitFontWindow(room);
        Settle(w, before, false);  // until the window leaves the size it had (when it changes it)
        QVERIFY2(Fits(OnScreen(w), room), qPrintable(Size(OnScreen(w)) + " in " + Size(room)));
        auto* scroll = w->findChild<QScrollArea*>();
        QVERIFY(scroll);
        for (QWidget* c : Controls(w)) {
            if (scroll->widget()->isAncestorOf(c)) {
                const QRect r(c->mapTo(scroll->widget(), QPoint(0, 0)), Used(c));
                scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
                QApplication::processEvents();
            }
            QVERIFY2(Reachable(c, scroll), qPrintable(c->objectName() + " cut off in " + Size(w->size())));
        }
    }

    // On the most common small laptop screen at 100%, the main window shows all of itself at
    // once for every generation and layout of image: no scroll bar, every control whole, each
    // sign-on box showing four lines without scrolling them.
    void mainWindowShowsAllOnTheSmallestScreen_data() {
        QTest::addColumn<std::vector<uint8_t>>("bytes");
        QTest::newRow("GeForce256, older") << ImageBuilder::GeForce256(false).bytes();
        QTest::newRow("GeForce256, newer") << ImageBuilder::GeForce256(true).bytes();
        QTest::newRow("GeForce2, older") << ImageBuilder::GeForce2(false).bytes();
        QTest::newRow("GeForce2, newer") << ImageBuilder::GeForce2(true).bytes();
        QTest::newRow("GeForce3") << ImageBuilder::GeForce3().bytes();
        QTest::newRow("four lines of sign-on text each") << FourLinesEach(ImageBuilder::GeForce2(true));
    }
    void mainWindowShowsAllOnTheSmallestScreen() {
        QFETCH(std::vector<uint8_t>, bytes);
        QVERIFY(program_.openImage(bytes));
        QWidget* w = program_.mainWindow();
        const QSize room = FreeRoom(QSize(1366, 768), 1.0);
        Settle(w, FitMainWindow(room));
        QVERIFY2(Fits(OnScreen(w), room), qPrintable(Size(OnScreen(w)) + " in " + Size(room)));
        const QString why = AllAtOnce(w);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        for (int box : {MAIN_INFO1, MAIN_INFO2}) {
            auto* t = qobject_cast<QPlainTextEdit*>(rte::CtrlWidget(mp, box));
            QVERIFY(t);
            QVERIFY(t->blockCount() <= 4);
            QVERIFY2(t->verticalScrollBar()->maximum() == 0,
                     qPrintable(QString("%1 scrolls over %2 of %3 lines in %4").arg(t->objectName()).arg(t->verticalScrollBar()->maximum()).arg(t->blockCount()).arg(Size(t->size()))));
        }
    }

    // A note that takes more lines after the window was fitted (the code page following a font
    // replacement) makes the window taller where the screen has the room, not a scroll bar.
    void mainWindowGrowsWithItsContents() {
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
        QWidget* w = program_.mainWindow();
        const QSize room = FreeRoom(QSize(1366, 768), 1.0);
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, "");
        Settle(w, FitMainWindow(room));
        QVERIFY(AllAtOnce(w).isEmpty());
        const QSize before = w->size();
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE,
                   "Still code page 437: code page 65535 of the fonts put in is not one the program knows.");
        const QSize need = rte::PanelSizeNeeded(mp);
        QVERIFY2(need.height() > before.height(), qPrintable(Size(need) + " for " + Size(before)));  // the note's lines
        Settle(w, GrowMainWindow(need, room));
        QCOMPARE(w->width(), before.width());
        QCOMPARE(w->height(), need.height());
        const QString why = AllAtOnce(w);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // No room for more: the window keeps its size (and scrolls); it never shrinks.
        const QSize kept = w->size();
        QCOMPARE(GrowMainWindow(kept + QSize(0, 500), kept + QSize(kFrameRoom, kTitleBarRoom)), kept);
        QCOMPARE(GrowMainWindow(kept + QSize(0, 500), QSize(400, 300)), kept);
        QCOMPARE(GrowMainWindow(QSize(100, 100), room), kept);
        QCOMPARE(w->size(), kept);
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, "");
    }

    // The window is told what its contents ask for once its layout took a change that asks
    // for more than they ever did since it was shown; nothing while they ask for no more (a
    // note that comes and goes does not make the window taller each time).
    void growthOfTheContentsIsReported() {
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, "");
        HidePanel(mp);
        rte::WhenPanelNeedGrows(mp, [](QSize need) {
            g_need = need;
            ++g_grown;
        });
        DisplayPanel(mp);
        fixtures::RunPendingEvents();  // the checks of the window as shown
        g_grown = 0;
        // A note of more lines than the window has room for below its contents.
        const QString line = "Now code page 866, as the fonts put in; no byte changed. ";
        const int shownAt = program_.mainWindow()->height();
        const std::string longNote = line.repeated(6).toStdString();
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, longNote);
        QTRY_COMPARE(g_grown, 1);
        QVERIFY2(g_need.height() > shownAt, qPrintable(Size(g_need)));
        QCOMPARE(g_need, rte::PanelSizeNeeded(mp));
        // Shorter, then as long as before again: no more than the contents asked for already.
        for (const std::string& note : {std::string(), line.toStdString(), longNote}) {
            SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, note);
            fixtures::RunPendingEvents();
        }
        QCOMPARE(g_grown, 1);
        // Longer than ever: told again.
        const int before = g_need.height();
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, line.repeated(10).toStdString());
        QTRY_COMPARE(g_grown, 2);
        QVERIFY(g_need.height() > before);
        QCOMPARE(g_need, rte::PanelSizeNeeded(mp));
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, "");
    }

    // The help window too: its size where the screen has the room (every line of the manual
    // at once, a screenful of them), the screen's free room where it has not, never smaller
    // than its contents must have.
    void helpWindowFits_data() { screens(); }
    void helpWindowFits() {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        const QSize room = FreeRoom(pixels, scale);
        if (!rte::HelpWindowWidget()) QVERIFY(program_.press(QKeySequence("F1")));
        QWidget* w = rte::HelpWindowWidget();
        QVERIFY(w && w->isVisible());
        const QFontMetrics fm(w->font());
        // The text stands off the frame by more than the document's own 4 pixels, on every side.
        auto* browser = qobject_cast<QTextBrowser*>(w);
        QVERIFY(browser);
        const int margins = static_cast<int>(2 * browser->document()->documentMargin());
        QVERIFY2(margins > 2 * 4 * scale, qPrintable(QString::number(margins)));
        const QSize wanted(fm.horizontalAdvance(QString(84, 'n')) + margins, fm.lineSpacing() * 36 + margins);
        Settle(w, FitHelpWindow(room));
        QVERIFY2(Fits(w->size() + QSize(kFrameRoom, kTitleBarRoom), room), qPrintable(Size(w->size()) + " in " + Size(room)));
        QCOMPARE(w->size(), wanted.boundedTo(room - QSize(kFrameRoom, kTitleBarRoom)).expandedTo(w->minimumSizeHint()));
    }

    // On the screen it is shown on, the main window is fitted as the table above fits it.
    void mainWindowFittedWhenShown() {
        HidePanel(mp);
        rte::PanelWidget(mp)->resize(5000, 5000);
        DisplayPanel(mp);
        QVERIFY(Fits(OnScreen(program_.mainWindow()), FreeScreenArea()));
    }

    // F1 shows the help window fitted to the screen it is on, with its title bar and a panel:
    // in a large font, where the manual's lines would be wider and longer than the screen. (The
    // last test: the windows' layouts keep something of the large font.)
    void helpWindowFittedWhenShown() {
        rte::CloseHelpWindow();
        QVERIFY(QTest::qWaitFor([] { return !rte::HelpWindowWidget(); }, 2000));
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPixelSize(40);
        QApplication::setFont(large);
        QVERIFY(program_.press(QKeySequence("F1")));
        QWidget* w = rte::HelpWindowWidget();
        QVERIFY(w);
        const QFontMetrics fm(w->font());
        QVERIFY(fm.lineSpacing() * 36 > FreeScreenArea().height());  // else this shows nothing
        const QSize size = w->size();
        rte::CloseHelpWindow();
        QApplication::setFont(before);
        QVERIFY2(Fits(size + QSize(kFrameRoom, kTitleBarRoom), FreeScreenArea()),
                 qPrintable(Size(size) + " in " + Size(FreeScreenArea())));
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
