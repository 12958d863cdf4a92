// The menu bar, the edit history, Open Recent, the status bar, the help window, About and
// Fonts > Export fonts…, in the real window over the real panel file.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QFile>
#include <QTimer>
#include <QPlainTextEdit>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBrowser>
#include <QtTest>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "app/controls.h"
#include "app/globals.h"
#include "app/clock_state.h"
#include "app/recent_folder.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/status_bar.h"
#include "hw/simcard.h"
#include "tests/fixtures/gui/keys.h"
#include "tests/fixtures/gui/menus.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;
using fx::Clashes;
using fx::KeysOf;

namespace {

QMenuBar* Bar() { return rte::PanelWidget(mp)->findChild<QMenuBar*>(); }

QString Label(const QAction* a) { return fx::EntryLabel(a); }
QMenu* MenuTitled(const QString& title) { return fx::MenuTitled(Bar(), title); }
using fx::Entry;

// The entry as a user chooses it: the menu opens (its entries are set), then the entry runs.
bool Choose(const QString& menu, const QString& label) {
    QMenu* m = MenuTitled(menu);
    if (!m) return false;
    emit m->aboutToShow();
    QAction* a = Entry(m, label);
    if (!a || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The panel file with each of the edits (text, replacement) made once; "" when a text to
// replace is not there exactly once.
QByteArray EditedPanelFile(const std::vector<std::pair<QByteArray, QByteArray>>& edits) {
    QFile f(TARNELL_UIR);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray text = f.readAll();
    for (const auto& [from, to] : edits) {
        if (text.count(from) != 1) return {};
        text.replace(from, to);
    }
    return text;
}

}  // namespace

class MenusTest : public QObject {
    Q_OBJECT
    fx::Program program_;
    std::string rom_;

    void openRom() {
        QVERIFY(program_.open(rom_));
        QCOMPARE(GeForce, 2);
    }
    double Value(int id) { return program_.text(id).empty() ? -1 : std::stod(program_.text(id)); }

private slots:
    void initTestCase() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell").clear();
    }
    void init() {
        QVERIFY2(program_.start(), program_.why());
        rom_ = program_.file("g2.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom_));
    }
    void cleanup() {
        program_.reset();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell").clear();
    }

    // The menus and their entries, each with the key that starts it.
    void menusHoldTheCommands() {
        QVERIFY(Bar());
        QStringList titles;
        for (QAction* a : Bar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"F&ile", "&Edit", "C&ard", "Fo&nts", "Hel&p"}));
        const std::map<QString, QStringList> entries = {
            {"F&ile", {"&Open…\tCtrl+O", "Open &card ROM", "Open &Recent", "", "&Save…\tCtrl+S",
                       "Co&mpare with file…", "", "E&xit\tCtrl+Q"}},
            {"&Edit", {"&Undo", "&Redo", "Re&vert to saved", "", "S&ync groups"}},
            {"C&ard", {"&Read card", "Set &clocks…", "&Load && initialise…"}},
            {"Fo&nts", {"&Fonts…\tCtrl+F", "&Export fonts…"}},
            {"Hel&p", {"Tarnell &Help\tF1", "&About Tarnell"}},
        };
        for (const auto& [title, want] : entries) {
            QStringList got;
            for (QAction* a : MenuTitled(title)->actions()) got << (a->isSeparator() ? QString() : a->text());
            QCOMPARE(got, want);
        }
        QCOMPARE(Entry(MenuTitled("&Edit"), "&Undo")->shortcut(), QKeySequence("Ctrl+Z"));
        // Redo answers to Ctrl+Y too; the menu shows the first key.
        QCOMPARE(Entry(MenuTitled("&Edit"), "&Redo")->shortcuts(),
                 QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
        QCOMPARE(Entry(MenuTitled("&Edit"), "&Redo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));
        // Each entry that stands for a button is usable when the button is: no image, no save.
        emit MenuTitled("F&ile")->aboutToShow();
        QVERIFY(!Entry(MenuTitled("F&ile"), "&Save…")->isEnabled());
        openRom();
        emit MenuTitled("F&ile")->aboutToShow();
        QVERIFY(Entry(MenuTitled("F&ile"), "&Save…")->isEnabled());
        // The entry runs the button's command: Save… asks for the file.
        program_.chooseFile(program_.file("out.rom"));
        QVERIFY(Choose("F&ile", "&Save…"));
        QCOMPARE(Bytes(program_.file("out.rom")).size(), static_cast<size_t>(bufsize));
        QCOMPARE(program_.dialogs.count("file"), 2);
    }

    // No key of a window starts two things, and the standard keys are there.
    void noKeyIsHeldTwice() {
        QVERIFY(program_.press(QKeySequence("F1")));
        QVERIFY(QTest::qWaitFor([] { return rte::HelpWindowWidget() && rte::HelpWindowWidget()->isVisible(); }, 5000));
        for (QWidget* w : {rte::PanelWidget(mp), rte::PanelWidget(fp), rte::PanelWidget(bp), rte::HelpWindowWidget()})
            QVERIFY2(Clashes(w).isEmpty(), qPrintable(w->objectName() + ":\n" + Clashes(w)));
        const auto main = KeysOf(rte::PanelWidget(mp));
        for (const char* k : {"Ctrl+O", "Ctrl+S", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y", "Ctrl+Q", "F1", "Ctrl+F", "Alt+O", "Alt+S",
                              "Alt+F", "Alt+H", "Alt+X", "Alt+I", "Alt+E", "Alt+A", "Alt+N", "Alt+P"})
            QVERIFY2(main.count(k), k);
        const auto font = KeysOf(rte::PanelWidget(fp));
        for (const char* k : {"Return", "Esc", "Alt+F", "Alt+R"}) QVERIFY2(font.count(k), k);
        QVERIFY(KeysOf(rte::HelpWindowWidget()).count("Esc"));
        // Each menu entry has a mnemonic (Clashes finds two alike within a menu).
        for (QAction* m : Bar()->actions())
            for (QAction* a : m->menu()->actions())
                QVERIFY2(a->isSeparator() || !QKeySequence::mnemonic(Label(a)).isEmpty(), qPrintable(m->text() + " " + a->text()));
    }

    // The check finds the clashes planted in a copy of the panel file, each named with both
    // holders, and nothing else: the File menu given the Fonts button's letter, Save given
    // Undo's key, About given Redo's second key, Redo Undo's letter in the Edit menu, and in the
    // font window a caption given the Other file button's letter.
    void theCheckFindsAPlantedClash() {
        const QByteArray planted = EditedPanelFile({
            {"<string>F&amp;ile</string>", "<string>&amp;File</string>"},
            {"<action name=\"actionSave\">", "<action name=\"actionSave\"><property name=\"shortcut\"><string>Ctrl+Z</string></property>"},
            {"<action name=\"actionAbout\">", "<action name=\"actionAbout\"><property name=\"shortcut\"><string>Ctrl+Y</string></property>"},
            {"<string>&amp;Redo</string>", "<string>Redo &amp;undone</string>"},
            {"<string>&amp;Rows shown</string>", "<string>&amp;File rows</string>"},
        });
        QVERIFY(!planted.isEmpty());
        const std::string path = program_.file("Planted.uir");
        QFile out(QString::fromStdString(path));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(planted) == planted.size());
        out.close();
        QVERIFY2(program_.start({.panelFile = path}), program_.why());
        QCOMPARE(Clashes(rte::PanelWidget(mp)), QString("Alt+F: fontButton menu &File\n"
                                                        "Ctrl+Y: actionAbout actionRedo\n"
                                                        "Ctrl+Z: actionSave actionUndo\n"
                                                        "menu &Edit: Alt+U: actionRedo actionUndo\n"));
        QCOMPARE(Clashes(rte::PanelWidget(fp)), QString("Alt+F: fontOtherFile lblFontHeight\n"));
        QCOMPARE(Clashes(rte::PanelWidget(bp)), QString());
    }

    // The same check on the real keep question (its own keys are checked with the clock
    // commands): with both captions on one letter, the clash is found and both are named.
    void theCheckFindsAClashInTheKeepQuestion() {
        QString clashes = "(no box)";
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            clashes = Clashes(box);
            box->reject();
        });
        rte::QtDialogs().countdownConfirm({"Tarnell", kKeepText, kKeepCountdown, "&Keep", "&Kill", kKeepSeconds});
        QCOMPARE(clashes, QString("Alt+K: QPushButton \"&Keep\" QPushButton \"&Kill\"\n"));
    }

    // A menu opens from its mnemonic and an entry runs from its own.
    void menusOpenFromTheKeyboard() {
        openRom();
        const QStringList labels = fx::AnswerMenuWithKey([this] { QVERIFY(program_.press(QKeySequence("Alt+P"))); }, Qt::Key_H);
        QVERIFY2(labels.contains("Tarnell &Help\tF1"), qPrintable(labels.join('|')));
        QVERIFY(QTest::qWaitFor([] { return rte::HelpWindowWidget() && rte::HelpWindowWidget()->isVisible(); }, 5000));
    }

    // Every edit of the image, one history: fields, boxes, a sync, a font replacement.
    void undoAndRedoEveryEdit() {
        openRom();
        const double core0 = Value(CoreClkCtl[0]), core5 = Value(CoreClkCtl[5]);
        const std::vector<uint8_t> opened(buff.begin(), buff.begin() + bufsize);
        const std::string box = program_.text(MAIN_INFO1);
        program_.type(CoreClkCtl[0], "250");
        QCOMPARE(Value(CoreClkCtl[0]), 250.0);
        program_.answer(true);
        QVERIFY(program_.click(MAIN_SYNC));
        QCOMPARE(Value(CoreClkCtl[5]), 250.0);
        auto* info = fx::Ctrl<QPlainTextEdit>(MAIN_INFO1);
        info->setFocus();
        info->moveCursor(QTextCursor::End);
        QTest::keyClick(info, Qt::Key_Backspace);
        QTest::keyClick(info, Qt::Key_Backspace);
        fx::TypeText(info, "AB");  // four keys, one edit (the same length: the area takes it)
        const std::string typed = box.substr(0, box.size() - 2) + "AB";
        QCOMPARE(program_.text(MAIN_INFO1), typed);
        program_.chooseFile(fx::RealCpi("EGA.CPI"));
        QVERIFY(program_.press(QKeySequence("Ctrl+F")));
        QVERIFY(QTest::qWaitFor([] { return rte::PanelWidget(fp)->isVisible(); }, 5000));
        QVERIFY(program_.click(FONT_OK, fp));
        QVERIFY2(program_.lastMessage().find("Font replaced!") != std::string::npos, program_.lastMessage().c_str());
        const std::vector<uint8_t> fonts(buff.begin(), buff.begin() + bufsize);
        QVERIFY(fonts != opened);

        // Ctrl+Z in the box (where the box would take it for its own) goes to the one history.
        QVERIFY(program_.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(std::vector<uint8_t>(buff.begin(), buff.begin() + bufsize), opened);
        QCOMPARE(program_.text(MAIN_INFO1), typed);
        QVERIFY(Choose("&Edit", "&Undo"));
        QCOMPARE(program_.text(MAIN_INFO1), box);
        QCOMPARE(Info1changed, 0);
        QVERIFY(Choose("&Edit", "&Undo"));
        QCOMPARE(Value(CoreClkCtl[5]), core5);
        QCOMPARE(Value(CoreClkCtl[0]), 250.0);
        QVERIFY(Choose("&Edit", "&Undo"));
        QCOMPARE(Value(CoreClkCtl[0]), core0);
        QVERIFY(!program_.title().startsWith('*'));
        QVERIFY(!Choose("&Edit", "&Undo"));  // dimmed: nothing left
        // Redo, all the way: the same image as before the undos.
        for (int k = 0; k < 4; ++k) QVERIFY(program_.press(QKeySequence("Ctrl+Shift+Z")));
        QCOMPARE(Value(CoreClkCtl[5]), 250.0);
        QCOMPARE(program_.text(MAIN_INFO1), typed);
        QCOMPARE(std::vector<uint8_t>(buff.begin(), buff.begin() + bufsize), fonts);
        QVERIFY(!Choose("&Edit", "&Redo"));
        // A new edit after an undo drops what could be redone.
        QVERIFY(Choose("&Edit", "&Undo"));
        program_.type(CoreClkCtl[3], "300");
        QVERIFY(!Choose("&Edit", "&Redo"));
        // Revert to saved: the image as opened, as one more edit that Undo takes back.
        QVERIFY(Choose("&Edit", "Re&vert to saved"));
        QCOMPARE(Value(CoreClkCtl[0]), core0);
        QCOMPARE(std::vector<uint8_t>(buff.begin(), buff.begin() + bufsize), opened);
        QVERIFY(!program_.title().startsWith('*'));
        QVERIFY(Choose("&Edit", "&Undo"));
        QCOMPARE(Value(CoreClkCtl[3]), 300.0);
        // A save starts the history anew: the saved image is what Revert goes back to.
        QVERIFY(program_.save(program_.file("saved.rom")));
        QCOMPARE(StatusText(), "Saved to " + program_.file("saved.rom"));
        QVERIFY(!Choose("&Edit", "&Undo"));
        QVERIFY(!Choose("&Edit", "Re&vert to saved"));
        QCOMPARE(Value(CoreClkCtl[3]), 300.0);
    }

    // Ctrl+Y redoes as Ctrl+Shift+Z does, whichever control has the focus: a numeric field, an
    // info box (which would take the key for its own redo), a button.
    void ctrlYRedoes() {
        openRom();
        const double core0 = Value(CoreClkCtl[2]);
        program_.type(CoreClkCtl[2], "251");
        QVERIFY(fx::Ctrl<QAbstractSpinBox>(CoreClkCtl[2])->hasFocus());
        QVERIFY(program_.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(Value(CoreClkCtl[2]), core0);
        QVERIFY(program_.press(QKeySequence("Ctrl+Y")));
        QCOMPARE(Value(CoreClkCtl[2]), 251.0);
        QCOMPARE(fx::Dimmed(MAIN_REDO), 1);

        // In a box: its own history would bring the typed keys back without the window's.
        auto* info = fx::Ctrl<QPlainTextEdit>(MAIN_INFO1);
        const std::string box = program_.text(MAIN_INFO1);
        info->setFocus();
        info->moveCursor(QTextCursor::End);
        QTest::keyClick(info, Qt::Key_Backspace);
        fx::TypeText(info, "Q");
        const std::string typed = box.substr(0, box.size() - 1) + "Q";
        QCOMPARE(program_.text(MAIN_INFO1), typed);
        QTest::keyClick(info, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(program_.text(MAIN_INFO1), box);
        QCOMPARE(Info1changed, 0);
        QTest::keyClick(info, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(program_.text(MAIN_INFO1), typed);
        QCOMPARE(Info1changed, 1);
        QCOMPARE(fx::Dimmed(MAIN_REDO), 1);
        QCOMPARE(StatusText(), std::string("Redone: the edit undone last"));
        // Back twice, then forward twice with the focus on a button.
        QVERIFY(program_.press(QKeySequence("Ctrl+Z")));
        QVERIFY(program_.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(Value(CoreClkCtl[2]), core0);
        QCOMPARE(program_.text(MAIN_INFO1), box);
        rte::CtrlWidget(mp, MAIN_SYNC)->setFocus();
        QVERIFY(program_.press(QKeySequence("Ctrl+Y")));
        QVERIFY(program_.press(QKeySequence("Ctrl+Y")));
        QCOMPARE(Value(CoreClkCtl[2]), 251.0);
        QCOMPARE(program_.text(MAIN_INFO1), typed);
    }

    // Undo puts back image edits only: a live clock typed stays, and the card hears nothing.
    void undoNeverTouchesTheCard() {
        program_.reset();
        auto card = std::make_unique<hw::SimCard>();
        hw::SimCard* sim = card.get();
        QVERIFY2(program_.start({.cardImage = rom_, .cardPorts = std::move(card)}), program_.why());
        QCOMPARE(CanChangeClocks, 1);
        program_.type(MemClkCtl[2], "123");
        program_.type(MAIN_CORE_CLK, "210");
        sim->recordOps(true);
        sim->clearOps();
        QVERIFY(program_.press(QKeySequence("Ctrl+Z")));
        QCOMPARE(program_.text(MAIN_CORE_CLK), std::string("210.000"));
        QVERIFY(Value(MemClkCtl[2]) != 123.0);
        QVERIFY(sim->ops().empty());
    }

    // The last ten images opened or saved, the latest first; a file gone is dropped when chosen.
    void openRecentKeepsTen() {
        std::vector<std::string> files;
        for (int k = 0; k < 11; ++k) {
            files.push_back(program_.file("r" + std::to_string(k) + ".rom"));
            QVERIFY(ImageBuilder::GeForce2().writeFile(files.back()));
            QVERIFY(program_.open(files.back()));
        }
        QMenu* recent = rte::PanelWidget(mp)->findChild<QMenu*>("menuRecent");
        QVERIFY(recent);
        const QStringList labels = fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, "");
        QCOMPARE(labels.size(), 10);
        QCOMPARE(labels.front(), QString::fromStdString("&1 " + files[10]));
        QCOMPARE(labels.back(), QString::fromStdString("&0 " + files[1]));
        QCOMPARE(RecentImages().size(), size_t(10));
        // A save puts its file first.
        const std::string saved = program_.file("saved.rom");
        QVERIFY(program_.save(saved));
        QCOMPARE(RecentImages().front(), saved);
        // Choosing one opens it.
        fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, QString::fromStdString("&3 " + files[9]));
        QVERIFY2(program_.title().endsWith("r9.rom"), qPrintable(program_.title()));
        QCOMPARE(RecentImages().front(), files[9]);
        // With an edit pending it asks first; Cancel keeps the image and its edit.
        program_.type(CoreClkCtl[0], "250");
        program_.dialogs.choiceAnswers.push_back(2);
        fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, QString::fromStdString("&3 " + files[10]));
        QCOMPARE(program_.dialogs.count("choice"), 1);
        QVERIFY(program_.title().endsWith("r9.rom"));
        QCOMPARE(Value(CoreClkCtl[0]), 250.0);
        program_.dialogs.choiceAnswers.push_back(1);  // Discard
        fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, QString::fromStdString("&3 " + files[10]));
        QVERIFY(program_.title().endsWith("r10.rom"));
        QCOMPARE(RecentImages().front(), files[10]);
        // One gone: chosen, it is dropped, and the status bar says so; the image open stays.
        QVERIFY(std::remove(files[5].c_str()) == 0);
        const size_t before = RecentImages().size();
        const QStringList now = fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, "");
        QString gone;
        for (const QString& l : now)
            if (l.endsWith("r5.rom")) gone = l;
        QVERIFY(!gone.isEmpty());
        fx::ChooseFromMenu([recent] { recent->popup(QPoint(10, 10)); }, gone);
        QCOMPARE(RecentImages().size(), before - 1);
        QCOMPARE(StatusText(), files[5] + " is no longer there; it was dropped from Open Recent");
        QVERIFY(program_.title().endsWith("r10.rom"));
        QVERIFY(program_.dialogs.count("message") == 0);
    }

    // The status bar says what happened; what the pointer is over shows in its place meanwhile.
    void statusBarSaysWhatHappened() {
        auto* bar = rte::PanelWidget(mp)->findChild<QStatusBar*>();
        QVERIFY(bar && bar->isVisible());
        openRom();
        QCOMPARE(StatusText(), "Opened " + rom_);
        const std::string out = program_.file("s.rom");
        QVERIFY(program_.save(out));
        QCOMPARE(StatusText(), "Saved to " + out);
        QVERIFY(program_.lastMessage().empty());  // no popup for it
        program_.answer(true);
        QVERIFY(program_.click(MAIN_SYNC));
        QCOMPARE(StatusText(), std::string("Groups 1 to 15 now hold group 0's core clock, memory clock and memory type"));
        // The popup the font replacement always showed stays; the status bar says it too.
        program_.chooseFile(fx::RealCpi("EGA.CPI"));
        QVERIFY(program_.click(MAIN_FONT));
        QVERIFY(program_.click(FONT_OK, fp));
        QVERIFY(program_.lastMessage().find("Font replaced!") != std::string::npos);
        QCOMPARE(StatusText().substr(0, 34), std::string("Fonts replaced in the image (not s"));
        // The pointer moved over the Save button: its tooltip's first line, in place of the
        // message, which comes back when the pointer leaves.
        QWidget* save = rte::CtrlWidget(mp, MAIN_SAVE);
        QTest::mouseMove(save, save->rect().center());
        QStatusTipEvent over(save->statusTip());
        QApplication::sendEvent(save, &over);
        QCOMPARE(bar->currentMessage(),
                 QString("Write the edits into the image, fix its checksum and save it to a file"));
        QStatusTipEvent left{QString()};
        QApplication::sendEvent(save, &left);
        QVERIFY(bar->currentMessage().isEmpty());
        QVERIFY(bar->findChild<QLabel*>("statusMessage")->isVisible());
        // A menu entry under the pointer says what it does.
        QAction* undo = Entry(MenuTitled("&Edit"), "&Undo");
        undo->showStatusText(Bar());
        QCOMPARE(bar->currentMessage(), QString("Take back the last edit of the image (never the card)"));
    }

    // F1: the manual pages in a window of their own, read from the files installed with the program.
    void helpShowsTheManual() {
        QVERIFY(program_.press(QKeySequence("F1")));
        QVERIFY(QTest::qWaitFor([] { return rte::HelpWindowWidget() && rte::HelpWindowWidget()->isVisible(); }, 5000));
        auto* help = qobject_cast<QTextBrowser*>(rte::HelpWindowWidget());
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QString("Tarnell Help"));
        const QString text = help->toPlainText();
        for (const char* want : {"TARNELL", "DESCRIPTION", "MENUS AND KEYS", "Ctrl+Shift+Z", "THE WINDOW",
                                 "TARNELL-CLI", "export-fonts", "EXIT STATUS"})
            QVERIFY2(text.contains(want), want);
        // Macros and escapes are gone: no line of the page's source shows as it is.
        QVERIFY2(!text.contains("\\f") && !text.contains("\n.TP") && !text.contains(".SH"), qPrintable(text.left(400)));
        QVERIFY(program_.dialogs.shown.empty());
        // Pressed again it shows the same window, not a second one.
        QWidget* first = rte::HelpWindowWidget();
        QVERIFY(program_.press(QKeySequence("F1")));
        QCOMPARE(rte::HelpWindowWidget(), first);
        // About: the version, the licence and the credits.
        QVERIFY(Choose("Hel&p", "&About Tarnell"));
        QCOMPARE(program_.dialogs.lastMessage()->title, std::string("About Tarnell"));
        const std::string about = program_.dialogs.lastMessage()->text;
        QVERIFY(about.find(TARNELL_VERSION) != std::string::npos);
        QVERIFY(about.find("GPL-2.0-or-later") != std::string::npos);
        QVERIFY(about.find("The Tarnell developers - GeForce3 beta testing") != std::string::npos);
    }

    // The real About box shows each line of its text whole: none is wrapped (which would break
    // the licence's identifier at a hyphen).
    void aboutShowsEachLineWhole() {
        rte::SetDialogProvider(nullptr);
        QStringList wrapped;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QLabel* l : box->findChildren<QLabel*>()) {
                if (l->text() != box->text()) continue;
                shown = l->text();
                for (const QString& line : l->text().split('\n'))
                    if (l->fontMetrics().horizontalAdvance(line) > l->contentsRect().width()) wrapped << line;
            }
            box->close();
        });
        QVERIFY(Choose("Hel&p", "&About Tarnell"));
        rte::SetDialogProvider(&program_.dialogs);
        QVERIFY2(shown.contains("GPL-2.0-or-later"), qPrintable(shown));
        QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join('\n')));
    }

    // Export fonts… writes the very bytes tarnell-cli export-fonts writes, for each format.
    void exportFontsAsTheCommandLineDoes() {
        openRom();
        for (const char* name : {"f.cpi", "f.psf", "f.png"}) {
            const std::string gui = program_.file(std::string("gui-") + name), cli = program_.file(std::string("cli-") + name);
            program_.chooseFile(gui);
            QVERIFY(Choose("Fo&nts", "&Export fonts…"));
            const fx::RunResult r = fx::RunCli({"export-fonts", rom_, "-o", cli});
            QCOMPARE(r.status, 0);
            QVERIFY(!Bytes(gui).empty());
            QVERIFY2(Bytes(gui) == Bytes(cli), name);
            QCOMPARE(StatusText(), "Fonts exported: " + r.out.substr(0, r.out.size() - 1).replace(
                                                            r.out.find(cli), cli.size(), gui));
        }
        // Without an image: refused, nothing written.
        program_.reset();
        QVERIFY2(program_.start(), program_.why());
        program_.chooseFile(program_.file("none.cpi"));
        QVERIFY(Choose("Fo&nts", "&Export fonts…"));
        QVERIFY(program_.lastMessage().find("No supported BIOS image") != std::string::npos);
        QVERIFY(Bytes(program_.file("none.cpi")).empty());
    }
};

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
