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
