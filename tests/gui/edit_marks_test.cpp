// Unsaved edits in the real window: bold fields, the title's "*", cleared by saving and
// opening; Exit still ends at once; "Compare with file…" lists the unsaved edits.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "app/window_title.h"
#include "hw/physmem.h"
#include "hw/ports.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/menus.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/psf_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;
using tarnell::fixtures::TypeInto;

namespace {

QWidget* W(int id) { return rte::CtrlWidget(mp, id); }
bool Bold(int id) { return W(id)->font().bold(); }
QString Title() { return rte::PanelWidget(mp)->windowTitle(); }

// The fields marked bold, by control id.
QList<int> Marked() {
    QList<int> ids;
    for (int id = MAIN_INFO1; id <= MAIN_MEM_SELECTOR; ++id)
        if (W(id) && Bold(id)) ids << id;
    return ids;
}

// Where each shown control of the main window lies in what holds it and how large it is, in
// the order the window holds them, once every pending layout has run. What a scroll area shows
// counts by its size only: the area scrolls to the field with the focus; the focus ring, which
// follows the focus, not at all.
std::vector<std::pair<QString, QRect>> Layout() {
    fx::RunPendingEvents();
    QWidget* window = rte::PanelWidget(mp);
    std::vector<std::pair<QString, QRect>> out{{"(window)", QRect(QPoint(), window->size())}};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName() == "tarnellFocusRing") continue;
        const QScrollArea* area = w->parentWidget() ? qobject_cast<QScrollArea*>(w->parentWidget()->parentWidget()) : nullptr;
        const bool scrolled = area && area->widget() == w;
        out.emplace_back(w->objectName() + " (" + w->metaObject()->className() + ")",
                         QRect(scrolled ? QPoint() : w->pos(), w->size()));
    }
    return out;
}

// The controls that lie elsewhere or have another size, a line each; empty when none does.
QString Moved(const std::vector<std::pair<QString, QRect>>& before, const std::vector<std::pair<QString, QRect>>& after) {
    if (before.size() != after.size()) return QString("%1 controls shown, then %2").arg(before.size()).arg(after.size());
    QString out;
    auto text = [](const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k] != after[k]) out += before[k].first + ": " + text(before[k].second) + " -> " + text(after[k].second) + "\n";
    return out;
}

}  // namespace

class EditMarksTest : public QObject {
    Q_OBJECT

    // A command's shortcut (Ctrl+O, Ctrl+S): the button clicks itself a moment later, and the
    // command has run once its file dialog was answered.
    void key(int k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        const size_t before = dialogs_.shown.size();
        rte::PanelWidget(mp)->activateWindow();  // the font window may have had the focus
        QVERIFY(QTest::qWaitForWindowActive(rte::PanelWidget(mp)));
        QTest::keyClick(rte::PanelWidget(mp), static_cast<Qt::Key>(k), m);
        QVERIFY(QTest::qWaitFor([&] { return dialogs_.shown.size() > before; }, 5000));
    }

private slots:
    void initTestCase() {
        // Started as the program starts: with its own style sheet, which sets font weights too.
        QVERIFY2(program_.start(), program_.why());
        rom_ = dir_.file("g2.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom_));
    }

    void marksFollowTheFieldsAndTheTitle() {
        QVERIFY(!Title().startsWith('*'));
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        QCOMPARE(GeForce, 2);
        QCOMPARE(Title(), QString("Tarnell — g2.rom"));
        QVERIFY2(!Title().startsWith('*'), qPrintable(Title()));
        QVERIFY(Marked().isEmpty());

        // One field changed: that field is bold, the title starts with "*".
        TypeInto(CoreClkCtl[1], "210");
        QCOMPARE(Marked(), QList<int>{CoreClkCtl[1]});
        QVERIFY2(Title().startsWith("*Tarnell"), qPrintable(Title()));
        // The mark changes no colour: it stays readable in light and dark palettes.
        QCOMPARE(W(CoreClkCtl[1])->palette(), W(CoreClkCtl[0])->palette());

        // Back to the image's own value: no mark, no "*".
        TypeInto(CoreClkCtl[1], "200.01");
        QVERIFY(Marked().isEmpty());
        QVERIFY(!Title().startsWith('*'));

        // The image flag, a memory type and an info box.
        QTest::mouseClick(qobject_cast<QCheckBox*>(W(MAIN_IMAGE_FLAG)), Qt::LeftButton);
        TypeInto(MemTypeCtl[4], "99");
        auto* box = qobject_cast<QPlainTextEdit*>(W(MAIN_INFO1));
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QList<int> expected{MAIN_INFO1, MemTypeCtl[4], MAIN_IMAGE_FLAG};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(Marked(), expected);
        QVERIFY(Title().startsWith('*'));

        // Saving (Ctrl+S) clears every mark and the "*".
        const std::string out = dir_.file("saved.rom");
        dialogs_.files = {out};
        key(Qt::Key_S);
        QVERIFY(QFile::exists(QString::fromStdString(out)));
        QVERIFY(Marked().isEmpty());
        QVERIFY2(!Title().startsWith('*'), qPrintable(Title()));
        // The saved values are now the image's own: changing one back marks it.
        TypeInto(MemTypeCtl[4], "24");
        QCOMPARE(Marked(), QList<int>{MemTypeCtl[4]});

        // Opening clears them too.
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        QVERIFY(Marked().isEmpty());
        QVERIFY(!Title().startsWith('*'));
    }

    // A mark moves nothing: every control of the window lies where it lay, at its size, before
    // and after an edit that turns a field bold, and after Ctrl+Z takes it back. At the size the
    // window has on the tests' small screen (the columns squeezed towards their least width),
    // and at the size it asks for, as on a screen with room for it (each field as wide as it asks).
    void aMarkMovesNoControl_data() {
        QTest::addColumn<bool>("room");
        QTest::newRow("small screen") << false;
        QTest::newRow("room for the window") << true;
    }
    void aMarkMovesNoControl() {
        QFETCH(bool, room);
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        QVERIFY(Marked().isEmpty());
        QWidget* window = rte::PanelWidget(mp);
        const QSize shown = window->size();
        fx::RunPendingEvents();
        if (room) window->resize(window->sizeHint());
        auto* selector = qobject_cast<QComboBox*>(W(MAIN_MEM_SELECTOR));
        auto* box = qobject_cast<QPlainTextEdit*>(W(MAIN_INFO1));
        const struct {
            const char* what;
            int field;
            std::function<void()> edit;
        } edits[] = {
            {"group 0 core clock", CoreClkCtl[0], [] { TypeInto(CoreClkCtl[0], "399.99"); }},
            {"group 7 memory clock", MemClkCtl[7], [] { TypeInto(MemClkCtl[7], "111.11"); }},
            {"group 15 memory type", MemTypeCtl[15], [] { TypeInto(MemTypeCtl[15], "FFFF"); }},
            {"identification word 1", MAIN_ID1, [] { TypeInto(MAIN_ID1, "ABCD"); }},
            {"device id", MAIN_DEVICE_ID, [] { TypeInto(MAIN_DEVICE_ID, "0110"); }},
            {"image flag", MAIN_IMAGE_FLAG,
             [] { QTest::mouseClick(W(MAIN_IMAGE_FLAG), Qt::LeftButton, {}, QPoint(8, W(MAIN_IMAGE_FLAG)->height() / 2)); }},
            {"memory type selector", MAIN_MEM_SELECTOR,
             [selector] { selector->setCurrentIndex((selector->currentIndex() + 1) % selector->count()); }},
            {"info box", MAIN_INFO1, [box] {
                 box->setFocus();
                 box->moveCursor(QTextCursor::End);
                 QTest::keyClick(box, Qt::Key_Backspace);
             }},
        };
        for (const auto& e : edits) {
            const auto before = Layout();
            e.edit();
            QVERIFY2(Bold(e.field), e.what);
            const auto after = Layout();
            QVERIFY2(Moved(before, after).isEmpty(), qPrintable(QString(e.what) + ":\n" + Moved(before, after)));
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(!Bold(e.field), e.what);
            QVERIFY2(Moved(before, Layout()).isEmpty(), qPrintable(QString(e.what) + " undone:\n" + Moved(before, Layout())));
        }
        // Every mark at once (a sync marks the groups' fields), and none again.
        const auto before = Layout();
        for (const auto& e : edits) e.edit();
        TypeInto(CoreClkCtl[0], "250");
        dialogs_.confirmAnswers = {1};
        QTest::mouseClick(qobject_cast<QAbstractButton*>(W(MAIN_SYNC)), Qt::LeftButton);
        QVERIFY(Bold(CoreClkCtl[9]));
        QVERIFY2(Moved(before, Layout()).isEmpty(), qPrintable(Moved(before, Layout())));
        dialogs_.files = {rom_};
        dialogs_.choiceAnswers = {1};  // Discard
        key(Qt::Key_O);
        QVERIFY(Marked().isEmpty());
        QVERIFY2(Moved(before, Layout()).isEmpty(), qPrintable(Moved(before, Layout())));
        window->resize(shown);
    }

    void syncMarksWhatItChangedButNoDimmedField() {
        const std::string g3 = dir_.file("g3.rom");
        QVERIFY(ImageBuilder::GeForce3().writeFile(g3));
        dialogs_.files = {g3};
        key(Qt::Key_O);
        QCOMPARE(GeForce, 3);
        TypeInto(CoreClkCtl[0], "250");
        TypeInto(MemClkCtl[0], "300");
        dialogs_.confirmAnswers = {1};
        QTest::mouseClick(qobject_cast<QAbstractButton*>(W(MAIN_SYNC)), Qt::LeftButton);
        for (int g = 0; g < 16; ++g) {
            QVERIFY(Bold(CoreClkCtl[g]));
            QCOMPARE(Bold(MemClkCtl[g]), g == 0);  // groups 1 to 15: dimmed, not the image's
            QVERIFY(!Bold(MemTypeCtl[g]));
        }
        QVERIFY(Title().startsWith('*'));
    }

    // A replaced font is an edit too: no field changed, yet the title says one is pending.
    void aReplacedFontIsPending() {
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        QVERIFY(!Title().startsWith('*'));
        dialogs_.files = {fx::RealCpi("EGA.CPI")};
        key(Qt::Key_F);
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_OK))->click();
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QVERIFY(Marked().isEmpty());
        QVERIFY2(Title().startsWith('*'), qPrintable(Title()));
        dialogs_.files = {dir_.file("fonts.rom")};
        key(Qt::Key_S);
        QVERIFY(!Title().startsWith('*'));
    }

    // The same for fonts from a console font as for a code page file's.
    void aReplacedConsoleFontIsPending() {
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        QVERIFY(!Title().startsWith('*'));
        const std::string font = dir_.file("f16.psf");
        QVERIFY(fx::PsfBuilder(2, 16).writeFile(font));
        dialogs_.files = {font};
        key(Qt::Key_F);
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_OK))->click();
        QVERIFY2(dialogs_.lastMessage()->text.rfind("Font replaced!\nCode page 437", 0) == 0,
                 dialogs_.lastMessage()->text.c_str());
        QVERIFY(Marked().isEmpty());
        QVERIFY2(Title().startsWith('*'), qPrintable(Title()));
        dialogs_.files = {dir_.file("console-fonts.rom")};
        key(Qt::Key_S);
        QVERIFY(!Title().startsWith('*'));
    }

    void compareListsTheUnsavedEdits() {
        dialogs_.files = {rom_};
        key(Qt::Key_O);
        TypeInto(CoreClkCtl[1], "210");
        dialogs_.shown.clear();
        dialogs_.files = {rom_};
        // Alt+M opens the drop-down beside Open; C chooses "Compare with file…".
        QVERIFY(fixtures::AnswerMenu([] { QTest::keyClick(rte::PanelWidget(mp), Qt::Key_M, Qt::AltModifier); },
                                     [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_C); }));
        QVERIFY(QTest::qWaitFor([this] { return dialogs_.count("text") == 1; }, 5000));
        const auto& shown = dialogs_.shown.back();
        QCOMPARE(QString::fromStdString(shown.title), QString("Compare with file"));
        const QString text = QString::fromStdString(shown.text);
        QVERIFY2(text.contains("A: the image being edited, with its unsaved edits (GeForce2"), qPrintable(text));
        QVERIFY2(text.contains("group 1 core clock: A 210.00 MHz, B 200.01 MHz (at 0x070E, 2 bytes)\n"), qPrintable(text));
        // What a save would write: the checksum fixed, nothing else.
        QVERIFY2(text.contains("checksum byte: A 0x"), qPrintable(text));
        QVERIFY2(!text.contains("other bytes"), qPrintable(text));
        QCOMPARE(dialogs_.shown.front().title, std::string("Compare with file"));  // the file dialog
        // Comparing changed nothing: the edit is still pending.
        QVERIFY(Bold(CoreClkCtl[1]));
        QCOMPARE(QString::fromStdString(filename), QString::fromStdString(rom_));
    }

    // The window's comparison is the text tarnell-cli diff prints for the same two images (only
    // A's name differs): the image with its unsaved edit is what set writes with that edit.
    // Folded groups, named structures, bytes of other ranges, the first 50 of them and the
    // count of the rest, the totals.
    void compareShowsWhatTheCommandLinePrints() {
        QVERIFY(Bold(CoreClkCtl[1]));  // group 1's core clock at 210, not saved
        const std::string edited = dir_.file("edited.rom"), other = dir_.file("other.rom");
        QCOMPARE(fx::RunProgram(TARNELL_CLI, {"set", rom_, "--core", "1=210", "-o", edited}).status, 0);
        ImageBuilder b = ImageBuilder::GeForce2();
        for (int g = 0; g < 16; ++g) b.put16(fx::kCoreListHdr + 12 + 2 * g, 23000);
        b.put8(fx::kPciData + 0x15, 0x80).put8(fx::kFontBlock + 0x2600 + 20, 0x7E);
        for (int k = 0; k < 60; ++k) b.put8(0x6000 + 3 * k, static_cast<uint8_t>(k + 1));
        QVERIFY(b.fixChecksum().writeFile(other));
        dialogs_.shown.clear();
        dialogs_.files = {other};
        // A click on the drop-down beside Open this time; C chooses "Compare with file…".
        QVERIFY(fixtures::AnswerMenu([] { QTest::mouseClick(W(MAIN_OPEN_MORE), Qt::LeftButton); },
                                     [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_C); }));
        QVERIFY(QTest::qWaitFor([this] { return dialogs_.count("text") == 1; }, 5000));
        const std::string shown = dialogs_.shown.back().text;
        const fx::RunResult cli = fx::RunProgram(TARNELL_CLI, {"diff", edited, other});
        QCOMPARE(cli.status, 1);
        // Past A's line, the same text.
        const size_t w = shown.find('\n'), c = cli.out.find('\n');
        QVERIFY(w != std::string::npos && c != std::string::npos);
        QCOMPARE(QString::fromStdString(shown.substr(w)), QString::fromStdString(cli.out.substr(c)));
        QVERIFY2(shown.rfind("A: the image being edited, with its unsaved edits (GeForce2, newer layout, 32,768 "
                             "bytes)\n",
                             0) == 0,
                 shown.c_str());
        // Group 1's unsaved 210 MHz is the greatest of A's values.
        QVERIFY2(shown.find("groups 0–15 core clock: A 200.00–210.00 MHz, B 230.00 MHz") != std::string::npos,
                 shown.c_str());
        QVERIFY2(shown.find("PCI indicator: A 0x00, B 0x80") != std::string::npos, shown.c_str());
        QVERIFY2(shown.find("… and 10 more ranges of other bytes (10 bytes) left out") != std::string::npos,
                 shown.c_str());
    }

    // The real text window: read-only, selectable, and its Copy button puts the text on the clipboard.
    void theTextWindowCanBeCopied() {
        rte::SetDialogProvider(nullptr);
        QString seen;
        bool readOnly = false;
        QTimer::singleShot(50, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg) return;
            auto* view = dlg->findChild<QPlainTextEdit*>("popupText");
            if (view) {
                seen = view->toPlainText();
                readOnly = view->isReadOnly();
            }
            for (auto* b : dlg->findChildren<QAbstractButton*>())
                if (b->text() == "&Copy") b->click();
            for (auto* b : dlg->findChildren<QAbstractButton*>())
                if (b->text() != "&Copy") b->click();  // Close
        });
        QGuiApplication::clipboard()->clear();
        TextPopup("Compare with file", "A: one\nB: two\n");
        rte::SetDialogProvider(&dialogs_);
        QCOMPARE(seen, QString("A: one\nB: two\n"));
        QVERIFY(readOnly);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("A: one\nB: two\n"));
    }

    // With edits pending, Exit asks first; Discard ends.
    void exitWithPendingEditsAsksFirst() {
        QVERIFY(Title().startsWith('*'));
        dialogs_.shown.clear();
        dialogs_.choiceAnswers = {1};  // Discard
        QTimer::singleShot(0, [] { qobject_cast<QAbstractButton*>(W(MAIN_EXIT))->click(); });
        QCOMPARE(RunUserInterface(), 0);
        QCOMPARE(dialogs_.count("choice"), 1);
        QCOMPARE(dialogs_.shown.size(), size_t{1});
    }

private:
    TempDir dir_;
    std::string rom_;
    fx::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
};

QTEST_MAIN(EditMarksTest)
#include "edit_marks_test.moc"
