// The main window's commands say what they do and what they did, driven as a user drives them
// (clicks, shortcuts, mnemonics, menus) over the real panel file: a command that cannot work
// here is dimmed and says why; "Keep these clocks?" has keys of its own and keeps its size while
// it counts down; the status bar says what a revert, a save, a Read card and a font replacement
// did; Enter on the font window's "Rows shown" replaces nothing; and "Compare with file…"
// starts in the image's own folder.
#include <QAbstractButton>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "app/clock_state.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/recent_folder.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/status_bar.h"
#include "hw/cardregs.h"
#include "hw/pll.h"
#include "hw/simcard.h"
#include "tests/fixtures/gui/keys.h"
#include "tests/fixtures/gui/menus.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;

namespace {

QMenuBar* Bar() { return rte::PanelWidget(mp)->findChild<QMenuBar*>(); }

QMenu* MenuTitled(const QString& title) { return fx::MenuTitled(Bar(), title); }
using fx::Entry;

std::vector<uint8_t> ImageBytes() { return {buff.begin(), buff.begin() + bufsize}; }

// The keep question up as the real dialog: its box, once it is the active window.
QMessageBox* KeepBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text().startsWith(kKeepText) ? box : nullptr;
}

QAbstractButton* ButtonOf(QMessageBox* box, const QString& caption) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == caption) return b;
    return nullptr;
}

// The status bar's message as the user sees it: empty while a tip covers it.
QString StatusMessageShown(QStatusBar* bar) {
    auto* label = bar->findChild<QLabel*>("statusMessage");
    return label && label->isVisible() && bar->currentMessage().isEmpty() ? label->text() : QString();
}

}  // namespace

class WindowCommandsTest : public QObject {
    Q_OBJECT

    // Every popup scripted, but the keep question, which the real dialog asks: whileAsked then
    // runs with its box once it is up and active (nothing: the time runs out).
    struct Dialogs : rte::ScriptedDialogs {
        std::function<void(QMessageBox*)> whileAsked;
        int countdownConfirm(const rte::CountdownQuestion& q) override {
            shown.push_back({"countdown", q.title, q.question, {}, q});
            QTimer poll;
            bool done = false;
            QObject::connect(&poll, &QTimer::timeout, [this, &poll, &done] {
                QMessageBox* box = KeepBox();
                if (!box || done || !box->isActiveWindow()) return;
                done = true;
                poll.stop();
                if (whileAsked) whileAsked(box);
            });
            poll.start(1);
            return rte::QtDialogs().countdownConfirm(q);
        }
    };
    Dialogs dialogs_;
    fx::Program program_{dialogs_};
    hw::SimCard* card_ = nullptr;
    fx::TempDir dir_;
    std::string rom_;

    // The program on a simulated card whose video BIOS is rom_, its clocks under live control.
    void startOnCard() {
        auto card = std::make_unique<hw::SimCard>(14318);
        card_ = card.get();
        QVERIFY2(program_.start({.cardImage = rom_, .cardPorts = std::move(card)}), program_.why());
        QCOMPARE(CanChangeClocks, 1);
    }

    // Asks for a core clock of 200 MHz with Alt+C, confirms it, and lets whileAsked answer
    // the keep question.
    void setClocks(const std::function<void(QMessageBox*)>& whileAsked) {
        program_.type(MAIN_CORE_CLK, "200");
        dialogs_.whileAsked = whileAsked;
        program_.answer(true);
        QVERIFY(program_.press(QKeySequence("Alt+C")));
        dialogs_.whileAsked = nullptr;
        QCOMPARE(dialogs_.count("countdown"), 1);
    }

    QString compareStart() {
        program_.chooseFile("");  // the dialog cancelled
        const QStringList labels = program_.chooseFromMenu(MAIN_OPEN_MORE, "&Compare with file…");
        if (!labels.contains("&Compare with file…")) return "(no Compare entry: " + labels.join('|') + ")";
        if (dialogs_.shown.empty() || dialogs_.shown.back().kind != "file") return "(no file dialog)";
        return QString::fromStdString(dialogs_.shown.back().request.directory);
    }

    QString openStart() {
        program_.chooseFile("");
        if (!program_.press(QKeySequence("Ctrl+O"))) return "(Ctrl+O not pressed)";
        if (dialogs_.shown.empty() || dialogs_.shown.back().kind != "file") return "(no file dialog)";
        return QString::fromStdString(dialogs_.shown.back().request.directory);
    }

private slots:
    void initTestCase() {
        rom_ = dir_.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom_));
    }
    void init() { QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell").clear(); }
    void cleanup() {
        program_.reset();
        rte::SetCountdownSecond(std::chrono::milliseconds(1000));
    }

    // "Load & initialise…" would hand the image to a DOS program that cannot run here: it is
    // dimmed where it stands, button and menu entry, says why, and no key starts it.
    void loadAndInitialiseIsDimmedAndSaysWhy() {
        startOnCard();
        QVERIFY(!program_.dimmed(MAIN_SAVE));  // a supported image: the image commands are usable
        auto* button = fx::Ctrl<QAbstractButton>(MAIN_LOAD_INIT);
        QVERIFY(program_.dimmed(MAIN_LOAD_INIT));
        QCOMPARE(button->text(), QString("&Load && initialise…"));
        QVERIFY2(button->toolTip().startsWith("Not available on Linux: it needs shadrom.com, a resident loader that "
                                              "runs only under DOS"),
                 qPrintable(button->toolTip()));
        QCOMPARE(button->statusTip(), button->toolTip().section('\n', 0, 0));
        QVERIFY(!program_.click(MAIN_LOAD_INIT));
        QTest::mouseClick(button, Qt::LeftButton);
        // Its mnemonic starts nothing (and the window's other keys still work).
        QVERIFY(program_.press(QKeySequence("Alt+L")));
        QVERIFY2(dialogs_.shown.empty(), dialogs_.shown.empty() ? "" : dialogs_.shown.front().text.c_str());
        // Opening another image leaves it dimmed.
        QVERIFY(program_.openImage(ImageBuilder::GeForce3().bytes(), "g3.rom"));
        QVERIFY(program_.dimmed(MAIN_LOAD_INIT));
        dialogs_.shown.clear();
        // The Card menu: the entry is in its place, dimmed, with the same reason in the status
        // bar; its mnemonic does nothing.
        bool enabled = true;
        QString tip;
        QStringList labels;
        const bool answered = fx::AnswerMenu([this] { QVERIFY(program_.press(QKeySequence("Alt+A"))); },
                                             [&](QMenu* menu) {
                                                 for (QAction* a : menu->actions()) labels << a->text();
                                                 if (QAction* a = Entry(menu, "&Load && initialise…")) {
                                                     enabled = a->isEnabled();
                                                     tip = a->statusTip();
                                                 }
                                                 QTest::keyClick(menu, Qt::Key_L);
                                                 if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
                                             });
        QVERIFY(answered);
        QCOMPARE(labels, QStringList({"&Read card", "Set &clocks…", "&Load && initialise…"}));
        QVERIFY(!enabled);
        QCOMPARE(tip, button->statusTip());
        QVERIFY(dialogs_.shown.empty());
    }

    // Keep and Revert answer to their mnemonics (with Alt and, in the box, without), no key of
    // the box is held twice, and whatever the answer the status bar says what became of the
    // clocks: kept, or put back (chosen, Escape, Enter, or the time running out).
    void theKeepQuestionsKeysAndWhatTheWindowSaysAfter_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        for (const char* k : {"click Keep", "Alt+K", "K"}) QTest::newRow(k) << k << true;
        for (const char* k : {"click Revert", "Alt+R", "R", "Esc", "Return", "time-out"}) QTest::newRow(k) << k << false;
    }
    void theKeepQuestionsKeysAndWhatTheWindowSaysAfter() {
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        startOnCard();
        const uint32_t oldCore = card_->reg(hw::kRegCorePll);
        const std::string oldShown = program_.text(MAIN_CORE_CLK);
        if (answer == "time-out") rte::SetCountdownSecond(std::chrono::milliseconds(10));
        QString clashes = "(not looked at)";
        std::map<QString, std::set<QString>> keys;
        setClocks([&](QMessageBox* box) {
            keys = fx::KeysOf(box);
            clashes = fx::Clashes(keys);
            if (answer.startsWith("click ")) {
                QAbstractButton* b = ButtonOf(box, "&" + answer.mid(6));
                QVERIFY(b);
                QTest::mouseClick(b, Qt::LeftButton);
            } else if (answer != "time-out") {
                QTest::keySequence(box, QKeySequence(answer));
            }
        });
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes));
        QVERIFY(keys.count("Alt+K") && keys.count("Alt+R"));
        const uint32_t newCore = hw::CalcCorePLL(200000, 14318).word();
        QCOMPARE(card_->reg(hw::kRegCorePll), kept ? newCore : oldCore);
        QCOMPARE(program_.text(MAIN_CORE_CLK), kept ? std::string("200.452") : oldShown);
        QCOMPARE(StatusText(), std::string(kept ? "Clocks set: the card runs the new clocks"
                                                : "Clocks put back: the card runs the clocks it ran before"));
    }

    // The news shows even where the keep question closed over a control: the control the
    // pointer is left over (entered without the pointer moving) does not cover it with its tip.
    // Once the pointer moves, the tips come back.
    void theNewsIsNotCoveredByTheControlTheQuestionClosedOver() {
        startOnCard();
        auto* bar = program_.mainWindow()->findChild<QStatusBar*>();
        QVERIFY(bar);
        QPoint at;
        setClocks([&at](QMessageBox* box) {
            QAbstractButton* revert = ButtonOf(box, "&Revert");
            QVERIFY(revert);
            at = revert->mapToGlobal(revert->rect().center());
            QTest::mouseClick(revert, Qt::LeftButton);
        });
        const QString news = "Clocks put back: the card runs the clocks it ran before";
        QWidget* under = fx::Ctrl<QWidget>(MAIN_INFO1);
        QVERIFY(!under->statusTip().isEmpty());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(at));
        QApplication::sendEvent(under, &enter);
        QCOMPARE(bar->currentMessage(), QString());
        QCOMPARE(StatusMessageShown(bar), news);
        // A key pressed, or the pointer moved onto another control: its tip shows.
        QWidget* save = fx::Ctrl<QWidget>(MAIN_SAVE);
        QTest::mouseMove(save, save->rect().center());
        QEnterEvent onSave(QPointF(5, 5), QPointF(5, 5), QPointF(save->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(save, &onSave);
        QCOMPARE(bar->currentMessage(), save->statusTip());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(save, &leave);
        QCOMPARE(StatusMessageShown(bar), news);
    }

    // The box does not change its size as the count's text gets shorter (15 s, then 9 s ...):
    // it keeps the size it came up with to the end.
    void theKeepQuestionKeepsItsSizeWhileItCountsDown() {
        startOnCard();
        rte::SetCountdownSecond(std::chrono::milliseconds(100));
        std::map<int, QSize> sizeAt;  // seconds shown, the box's size then
        QTimer poll;
        const QRegularExpression count("come back in ([0-9]+) s");
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QMessageBox* box = KeepBox()) {
                const auto m = count.match(box->text());
                if (m.hasMatch() && !sizeAt.count(m.captured(1).toInt())) sizeAt[m.captured(1).toInt()] = box->size();
            }
        });
        poll.start(1);
        setClocks(nullptr);  // nobody answers: it counts down to the end
        poll.stop();
        QVERIFY2(sizeAt.count(kKeepSeconds) && sizeAt.count(5), qPrintable(QString::number(sizeAt.size())));
        QVERIFY(sizeAt[kKeepSeconds].isValid() && !sizeAt[kKeepSeconds].isEmpty());
        QCOMPARE(sizeAt[5], sizeAt[kKeepSeconds]);
        for (const auto& [seconds, size] : sizeAt) QVERIFY2(size == sizeAt[kKeepSeconds], qPrintable(QString::number(seconds)));
        QCOMPARE(StatusText(), std::string("Clocks put back: the card runs the clocks it ran before"));
    }

    // A save (Ctrl+S, Alt+S), a Read card (Alt+R, and its menu entry) and a font replacement
    // (Ctrl+F, then OK or Return) each say in the status bar what they did.
    void theStatusBarSaysWhatACommandDid() {
        startOnCard();
        const std::string out1 = program_.file("one.rom"), out2 = program_.file("two.rom");
        program_.type(CoreClkCtl[0], "201");
        program_.chooseFile(out1);
        QVERIFY(program_.press(QKeySequence("Ctrl+S")));
        QCOMPARE(StatusText(), "Saved to " + out1);
        program_.chooseFile(out2);
        QVERIFY(program_.press(QKeySequence("Alt+S")));
        QCOMPARE(StatusText(), "Saved to " + out2);
        QVERIFY(std::filesystem::exists(out2));

        const std::string read = "Read from the card: " + std::to_string(ImageBuilder::GeForce2().bytes().size()) +
                                 " bytes of its video BIOS";
        ShowStatus("");
        QVERIFY(program_.press(QKeySequence("Alt+R")));
        QCOMPARE(StatusText(), read);
        QVERIFY2(program_.title().endsWith("video BIOS of the running card"), qPrintable(program_.title()));
        ShowStatus("");
        emit MenuTitled("C&ard")->aboutToShow();
        Entry(MenuTitled("C&ard"), "&Read card")->trigger();
        QCOMPARE(StatusText(), read);

        // The fonts: which heights, of which code page, from which file.
        const std::string replaced =
            "Fonts replaced in the image (not saved yet): the 8-, 14- and 16-row fonts of code page 437 from EGA.CPI";
        for (const bool byKey : {false, true}) {
            ShowStatus("");
            program_.chooseFile(fx::RealCpi("EGA.CPI"));
            QVERIFY(program_.press(QKeySequence("Ctrl+F")));
            QVERIFY(QTest::qWaitFor([this] { return program_.fontWindow()->isVisible(); }, 5000));
            if (byKey) {
                auto* list = fx::Ctrl<QListWidget>(fp, FONT_LIST);
                program_.fontWindow()->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(program_.fontWindow()));
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Return);  // the OK command's key: a click a moment later
            } else {
                QVERIFY(program_.click(FONT_OK, fp));
            }
            QVERIFY(QTest::qWaitFor([this] { return !program_.fontWindow()->isVisible(); }, 5000));
            QVERIFY2(program_.lastMessage().find("Font replaced!") != std::string::npos, program_.lastMessage().c_str());
            QCOMPARE(StatusText(), replaced);
        }
    }

    // Enter (and the keypad's Enter) on "Rows shown" changes the rows shown no more than it
    // replaces the fonts: the window stays open, the image as it was. OK still replaces.
    void enterOnRowsShownReplacesNothing() {
        QVERIFY2(program_.start(), program_.why());
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes(), "g2.rom"));
        const std::vector<uint8_t> before = ImageBytes();
        program_.chooseFile(fx::RealCpi("EGA.CPI"));
        QVERIFY(program_.press(QKeySequence("Ctrl+F")));
        QWidget* window = program_.fontWindow();
        QVERIFY(QTest::qWaitFor([window] { return window->isVisible(); }, 5000));
        auto* list = fx::Ctrl<QListWidget>(fp, FONT_LIST);
        QVERIFY(list->currentRow() >= 0);  // a code page is selected
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* rows = fx::Ctrl<QComboBox>(fp, FONT_HEIGHT);
        rows->setFocus();
        QVERIFY(QTest::qWaitFor([rows] { return rows->hasFocus(); }, 2000));
        const int shown = rows->currentIndex();
        dialogs_.shown.clear();
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
            QTest::keyClick(rows, key, modifiers);
            QTest::qWait(400);  // a command's key clicks its button 100 ms later
            QVERIFY(window->isVisible());
            QVERIFY(ImageBytes() == before);
            QVERIFY(dialogs_.shown.empty());
            QCOMPARE(rows->currentIndex(), shown);
            QVERIFY(rows->hasFocus());
        }
        QVERIFY(!program_.title().startsWith('*'));
        QVERIFY(program_.click(FONT_OK, fp));
        QVERIFY(ImageBytes() != before);
        QVERIFY(!window->isVisible());
        QVERIFY2(program_.lastMessage().find("Font replaced!") != std::string::npos, program_.lastMessage().c_str());
    }

    // Compare with file… starts in the folder of the image's file; for the card's image, where
    // Open starts (the folder of the last image opened or saved).
    void compareStartsInTheImagesFolder() {
        startOnCard();
        QCOMPARE(compareStart(), openStart());  // nothing opened yet: both where the dialog's default is
        const fx::TempDir a, b, c;
        const std::string inA = a.file("a.rom"), inB = b.file("b.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(inA));
        QVERIFY(ImageBuilder::GeForce3().writeFile(inB));
        QVERIFY(program_.open(inA));
        QCOMPARE(compareStart(), QString::fromStdString(a.path()));
        QVERIFY(program_.open(inB));
        QCOMPARE(compareStart(), QString::fromStdString(b.path()));
        // Saved under another folder: the image is that file's now.
        QVERIFY(program_.save(c.file("saved.rom")));
        QCOMPARE(compareStart(), QString::fromStdString(c.path()));
        // The card's image belongs to no file: where Open starts (the last folder used).
        QVERIFY(program_.press(QKeySequence("Alt+R")));
        QVERIFY(program_.title().endsWith("video BIOS of the running card"));
        QCOMPARE(compareStart(), QString::fromStdString(c.path()));
        QCOMPARE(compareStart(), openStart());
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
