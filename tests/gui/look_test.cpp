// The panels' look: group box titles bold with their contents in the normal weight, read-only
// text on the window's background and editable text on the base colour, following changes of
// mode; in the real main window and on widgets made here.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "app/rte/look.h"
#include "app/rte/rte_qt.h"
#include "app/controls.h"
#include "app/globals.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;

class LookTest : public QObject {
    Q_OBJECT

    QColor Window() const { return QApplication::palette().color(QPalette::Window); }
    QColor Base() const { return QApplication::palette().color(QPalette::Base); }

private slots:
    void boxesAndModes() {
        QWidget top;
        auto* box = new QGroupBox("Clocks", &top);
        auto* inner = new QVBoxLayout(box);
        auto* label = new QLabel("core", box);
        auto* edit = new QLineEdit(box);
        auto* view = new QPlainTextEdit(&top);
        inner->addWidget(label);
        inner->addWidget(edit);
        view->setReadOnly(true);
        rte::ApplyLook(&top);

        QVERIFY(box->font().bold());
        QVERIFY(!label->font().bold());
        QVERIFY(!edit->font().bold());
        QCOMPARE(edit->palette().color(QPalette::Base), Base());
        QCOMPARE(view->palette().color(QPalette::Base), view->palette().color(QPalette::Window));

        // Modes change after the look was given: the background follows.
        edit->setReadOnly(true);
        view->setReadOnly(false);
        QCOMPARE(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Window));
        QCOMPARE(view->palette().color(QPalette::Base), QApplication::palette(view).color(QPalette::Base));
        QVERIFY(edit->palette().color(QPalette::Base) != QApplication::palette(edit).color(QPalette::Base));

    }

    // A dimmed number field shows the style's dimmed background like every other dimmed
    // control, its editor included; a field the image holds, the base colour.
    void dimmedFieldsLookDimmed() {
        fixtures::Program program;
        QVERIFY2(program.start(), program.why());
        const QPalette app = QApplication::palette();
        const QColor dimmed = app.color(QPalette::Disabled, QPalette::Base), base = app.color(QPalette::Active, QPalette::Base);
        QVERIFY(dimmed != base);  // the style tells the two apart
        // The background inside a field, left of the digits (they stand on the right).
        auto inside = [](int id) {
            const QImage img = rte::CtrlWidget(app::mp, id)->grab().toImage();
            return img.pixelColor(img.width() / 5, img.height() / 2).rgb();
        };
        // GeForce3: one memory clock for every group, no memory types.
        QVERIFY(program.openImage(fixtures::ImageBuilder::GeForce3().bytes()));
        for (int id : {app::MemClkCtl[1], app::MemTypeCtl[1], app::MemClkCtl[15], app::MemTypeCtl[0]}) {
            QVERIFY(program.dimmed(id));
            QCOMPARE(inside(id), dimmed.rgb());
        }
        for (int id : {app::CoreClkCtl[1], app::MemClkCtl[0], int(app::MAIN_ID1)}) {
            QVERIFY(!program.dimmed(id));
            QCOMPARE(inside(id), base.rgb());
        }
        // GeForce2 holds them all: the base colour again.
        QVERIFY(program.openImage(fixtures::ImageBuilder::GeForce2().bytes()));
        for (int id : {app::MemClkCtl[1], app::MemTypeCtl[1]}) QCOMPARE(inside(id), base.rgb());
    }

    void mainWindow() {
        fixtures::Program program;
        QVERIFY2(program.start(), program.why());
        // The version line is read-only text; the image box's title is bold, its fields not.
        QWidget* version = rte::CtrlWidget(app::mp, app::MAIN_VERSION_LINE);
        QVERIFY(version);
        if (auto* line = qobject_cast<QLineEdit*>(version)) {
            QVERIFY(line->isReadOnly());
            QCOMPARE(line->palette().color(QPalette::Base), Window());
        }
        const QList<QGroupBox*> boxes = rte::PanelWidget(app::mp)->findChildren<QGroupBox*>();
        QVERIFY(!boxes.isEmpty());
        for (QGroupBox* b : boxes) {
            QVERIFY(b->font().bold());
            for (QWidget* c : b->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (!qobject_cast<QGroupBox*>(c)) QVERIFY2(!c->font().bold() || c->property("textBold").toBool(), qPrintable(c->objectName()));
        }
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
