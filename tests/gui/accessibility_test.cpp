// Where the user is: every field and command has a name a screen reader speaks, the control
// with the keyboard focus is ringed so that it shows at a glance, and a window opens with a
// control focused.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "app/main_window_fit.h"
#include "app/rte/dialogs.h"
#include "app/rte/focus_ring.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

QString SpokenName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// The controls of a window a user reaches with Tab.
QList<QWidget*> FocusableControls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("ctrlId").isValid() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window)) out << w;
    return out;
}

// How many pixels of the band around w (outside its edge, where the ring lies) differ
// between two grabs of its window.
int ChangedAround(QWidget* w, const QImage& a, const QImage& b) {
    const int out = rte::kFocusRingOutside + rte::kFocusRingWidth;
    const QRect inner(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    const QRect outer = inner.adjusted(-out, -out, out, out).intersected(a.rect());
    int n = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Pixels that differ between two grabs of a window in each band of the ring's width along one
// side of w (outside its edge): top, bottom, left, right.
QList<int> ChangedBySide(QWidget* w, const QImage& a, const QImage& b) {
    const int out = rte::kFocusRingOutside + rte::kFocusRingWidth;
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    const QRect sides[] = {QRect(r.left(), r.top() - out, r.width(), out), QRect(r.left(), r.bottom() + 1, r.width(), out),
                           QRect(r.left() - out, r.top(), out, r.height()), QRect(r.right() + 1, r.top(), out, r.height())};
    QList<int> n;
    for (const QRect& side : sides) {
        int changed = 0;
        const QRect in = side.intersected(a.rect());
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
        n << changed;
    }
    return n;
}

// Why the ring around each button of the dialog is not wholly seen, or empty: for each button
// focused in turn, the ring lies around it, inside every widget it is drawn in up to the dialog,
// and changes pixels along all four of the button's sides.
QString RingsOfButtons(QWidget* dialog) {
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    int checked = 0;
    for (QAbstractButton* b : buttons) {
        if (!b->isVisible() || !(b->focusPolicy() & Qt::TabFocus)) continue;
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        QApplication::processEvents();
        const QImage before = dialog->grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QString name = "'" + b->text() + "'";
        if (!b->hasFocus()) return name + " takes no focus";
        QWidget* ring = rte::FocusRingWidget();
        if (!ring || !ring->isVisible()) return "no ring around " + name;
        const int out = rte::kFocusRingOutside + rte::kFocusRingWidth;
        const QRect ringAt(ring->mapTo(dialog, QPoint(0, 0)), ring->size());
        const QRect around = QRect(b->mapTo(dialog, QPoint(0, 0)), b->size()).adjusted(-out, -out, out, out);
        if (ringAt != around) return "the ring of " + name + " is not around it";
        for (QWidget* p = ring->parentWidget(); p; p = p == dialog ? nullptr : p->parentWidget()) {
            const QRect shown(p->mapTo(dialog, QPoint(0, 0)), p->size());
            if (!shown.contains(ringAt))
                return "the ring of " + name + " is cut by " + QString(p->metaObject()->className()) + " " + p->objectName();
        }
        const QList<int> changed = ChangedBySide(b, before, dialog->grab().toImage());
        const int lengths[] = {b->width(), b->width(), b->height(), b->height()};
        for (int i = 0; i < 4; ++i)
            if (changed[i] < lengths[i])
                return QString("%1: %2 pixels changed along side %3, at least %4 expected")
                    .arg(name).arg(changed[i]).arg(i).arg(lengths[i]);
        ++checked;
    }
    return checked >= 1 ? QString() : "no button to focus";
}

// How many pixels of the band around w (where the ring lies) are in the ring's colour, in a
// grab of its window.
int RingPixelsAround(QWidget* w) {
    const QImage img = w->window()->grab().toImage();
    const QRgb ring = w->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const int out = rte::kFocusRingOutside + rte::kFocusRingWidth;
    const qreal dpr = img.devicePixelRatio();
    const QRect inner(w->mapTo(w->window(), QPoint(0, 0)) * dpr, w->size() * dpr);
    const QRect outer = inner.adjusted(-out * dpr, -out * dpr, out * dpr, out * dpr).intersected(img.rect());
    int n = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y) && img.pixel(x, y) == ring) ++n;
    return n;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;

private slots:
    void init() { QVERIFY2(program_.start(), program_.why()); }
    void cleanup() { program_.reset(); }

    // Each group field is named by its group, what it holds and its unit.
    void groupFieldsAreNamed_data() {
        QTest::addColumn<int>("ctrl");
        QTest::addColumn<QString>("name");
        for (int g : {0, 3, 15}) {
            QTest::newRow(qPrintable(QString("core %1").arg(g))) << CoreClkCtl[g] << QString("group %1 core clock, MHz").arg(g);
            QTest::newRow(qPrintable(QString("mem %1").arg(g))) << MemClkCtl[g] << QString("group %1 memory clock, MHz").arg(g);
            QTest::newRow(qPrintable(QString("type %1").arg(g)))
                << MemTypeCtl[g] << QString("group %1 memory type, hexadecimal").arg(g);
        }
    }
    void groupFieldsAreNamed() {
        QFETCH(int, ctrl);
        QFETCH(QString, name);
        QCOMPARE(SpokenName(rte::CtrlWidget(mp, ctrl)), name);
    }

    // Every control a user can reach in any window has a name, and no two in one window share it.
    void everyControlHasItsOwnName() {
        for (QWidget* window : {program_.mainWindow(), program_.fontWindow(), rte::PanelWidget(bp)}) {
            QSet<QString> seen;
            const QList<QWidget*> controls = FocusableControls(window);
            QVERIFY(controls.size() >= 2);
            for (QWidget* w : controls) {
                const QString name = SpokenName(w);
                QVERIFY2(!name.trimmed().isEmpty(), qPrintable(w->objectName() + " has no accessible name"));
                QVERIFY2(!seen.contains(name), qPrintable(w->objectName() + " shares its name: " + name));
                seen.insert(name);
            }
        }
    }

    // The main window opens with a control focused, and so does the font window.
    void windowsOpenWithAControlFocused() {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->window(), program_.mainWindow());
        QVERIFY2(focused->property("ctrlId").isValid(), qPrintable(focused->objectName()));  // a control
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
        program_.chooseFile(TARNELL_CPI_DIR "/EGA.CPI");
        QVERIFY(program_.click(MAIN_FONT));
        QVERIFY(program_.fontWindow()->isVisible());
        QVERIFY(program_.fontWindow()->focusWidget());
        QVERIFY(program_.fontWindow()->isAncestorOf(program_.fontWindow()->focusWidget()));
        QVERIFY(program_.fontWindow()->focusWidget()->property("ctrlId").isValid());
    }

    // In each popup the program shows (the message, the questions, the countdown before clocks
    // are kept, the text to copy), the ring around a focused button is seen whole, not cut to
    // the tight box the buttons sit in.
    void focusRingWholeInPopups_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << 0;
        QTest::newRow("question") << 1;
        QTest::newRow("choice") << 2;
        QTest::newRow("keep these clocks") << 3;
        QTest::newRow("text to copy") << 4;
    }
    void focusRingWholeInPopups() {
        QFETCH(int, kind);
        rte::DialogProvider& real = rte::QtDialogs();
        const std::function<void()> show[] = {
            [&] { real.message("Note", "The image was saved."); },
            [&] { real.confirm("Question", "Save the changes first?"); },
            [&] { real.choose("Choice", "Which one?", {"&First", "&Second", "&Cancel"}); },
            [&] {
                rte::CountdownQuestion q{"Keep these clocks?", "Keep these clocks?", "The previous clocks come back in %d s.",
                                         "&Keep", "&Revert", 60};
                real.countdownConfirm(q);
            },
            [&] { real.text("Text", "line one\nline two"); },
        };
        QString why = "the popup never came up";
        std::function<void()> look = [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) {
                QTimer::singleShot(10, look);
                return;
            }
            why = RingsOfButtons(d);
            d->done(0);
        };
        QTimer::singleShot(10, look);
        show[kind]();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Whichever control has the focus, a ring around it shows it: the pixels around the
    // control change when it takes the focus from another control.
    void focusIsPlainlyVisibleOnEveryControl() {
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
        QWidget* window = program_.mainWindow();
        FitMainWindow(QSize(4000, 4000));  // all of it at once
        fixtures::RunPendingEvents();
        const QList<QWidget*> controls = FocusableControls(window);
        QVERIFY(controls.size() > 60);
        int checked = 0;
        for (QWidget* w : controls) {
            if (!w->isEnabled()) continue;
            // Focus elsewhere first: a control far from this one.
            QWidget* other = controls.front() == w ? controls.back() : controls.front();
            other->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            const QImage before = window->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QVERIFY2(w->hasFocus(), qPrintable(w->objectName()));
            QWidget* ring = rte::FocusRingWidget();
            QVERIFY2(ring && ring->isVisible(), qPrintable(w->objectName()));
            const QRect ringAt(ring->mapTo(window, QPoint(0, 0)), ring->size());
            QVERIFY(ringAt.contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size())));
            const QImage after = window->grab().toImage();
            // At least the ring's outline: two sides of the control's width and two of its height.
            const int least = 2 * (w->width() + w->height());
            const int changed = ChangedAround(w, before, after);
            QVERIFY2(changed >= least, qPrintable(QString("%1: %2 pixels changed around it, %3 expected")
                                                      .arg(w->objectName()).arg(changed).arg(least)));
            ++checked;
        }
        QVERIFY(checked > 60);
    }

    // A control at the very edge of its container (a dialog's row of buttons, a panel without
    // margins) is ringed on all four sides: the ring is not cut at the container's edge.
    void theRingIsWholeAtAContainersEdge() {
        // A box of the program's own: OK at the right edge of the button row, focused.
        int okRing = -1, least = 0;
        QTimer::singleShot(0, [&okRing, &least] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                okRing = ok->hasFocus() ? RingPixelsAround(ok) : -2;
                least = 4 * (ok->width() + ok->height());
            }
            box->close();
        });
        rte::QtDialogs().message("Tarnell", "A line");
        QVERIFY2(okRing >= least && least > 0, qPrintable(QString("%1 ring pixels, %2 expected").arg(okRing).arg(least)));
        // Two fields filling a container without margins.
        QWidget window;
        window.resize(400, 200);
        auto* tight = new QWidget(&window);
        tight->setGeometry(20, 20, 300, 40);
        auto* inner = new QHBoxLayout(tight);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* a = new QLineEdit(tight);
        auto* b = new QLineEdit(tight);
        inner->addWidget(a);
        inner->addWidget(b);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (QLineEdit* e : {a, b}) {
            e->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QVERIFY(e->hasFocus());
            QVERIFY2(RingPixelsAround(e) >= 4 * (e->width() + e->height()), qPrintable(QString::number(RingPixelsAround(e))));
        }
        // The container moves (the field does not, within it): the ring goes with it.
        tight->move(60, 100);
        QApplication::processEvents();
        QVERIFY2(RingPixelsAround(b) >= 4 * (b->width() + b->height()), qPrintable(QString::number(RingPixelsAround(b))));
        QWidget* ring = rte::FocusRingWidget();
        QVERIFY(ring);
        QVERIFY(QRect(ring->mapTo(&window, QPoint(0, 0)), ring->size()).contains(QRect(b->mapTo(&window, QPoint(0, 0)), b->size())));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
