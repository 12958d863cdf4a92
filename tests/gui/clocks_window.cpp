// The live clock controls of the main window through the real panel file and widgets,
// on the simulated card.
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <memory>

#include "app/callbacks.h"
#include "app/clock_cmds.h"
#include "app/clock_state.h"
#include "app/controls.h"
#include "app/edit_marks.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "hw/cardregs.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;

namespace {

QDoubleSpinBox* Spin(int ctrl) { return qobject_cast<QDoubleSpinBox*>(rte::CtrlWidget(mp, ctrl)); }

QString Text(int ctrl) {
    if (auto* s = Spin(ctrl)) return s->text();
    if (auto* e = qobject_cast<QLineEdit*>(rte::CtrlWidget(mp, ctrl))) return e->text();
    return {};
}

using tarnell::fixtures::Dimmed;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

// Types a value into a clock field as a user would, ending with Return.
void Type(int ctrl, const QString& text) { tarnell::fixtures::TypeInto(Spin(ctrl), text); }

void ClickSetClocks() {
    auto* b = qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_SET_CLOCKS));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

class ClocksWindow : public QObject {
    Q_OBJECT

    // Scripted dialogs that can look at the window and the card while the keep question is up,
    // and can hand that question to the real dialog.
    struct Dialogs : rte::ScriptedDialogs {
        std::function<void()> onCountdown;
        bool realCountdown = false;
        int countdownConfirm(const rte::CountdownQuestion& q) override {
            if (onCountdown) onCountdown();
            if (!realCountdown) return ScriptedDialogs::countdownConfirm(q);
            shown.push_back({"countdown", q.title, q.question, {}, q});
            return rte::QtDialogs().countdownConfirm(q);
        }
    };
    Dialogs dialogs_;
    tarnell::fixtures::Program program_{dialogs_};
    hw::SimCard* card_ = nullptr;

    TempDir dir_;
    std::string rom_;  // a supported image, as the card's

    // The program started on a supported card: the given one on the ports, read and shown by
    // the start-up; the card's port operations recorded from then on.
    void startOn(std::unique_ptr<hw::SimCard> c) {
        card_ = c.get();
        QVERIFY2(program_.start({.cardImage = rom_, .cardPorts = std::move(c)}), program_.why());
        QCOMPARE(CanChangeClocks, 1);
        card_->recordOps(true);
        card_->clearOps();
        dialogs_.onCountdown = nullptr;
    }
    // The same on a new card with the given reference.
    void startCard(int ref) { startOn(std::make_unique<hw::SimCard>(ref)); }

private slots:
    void initTestCase() {
        rom_ = dir_.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom_));
    }

    void showsTheCardsClocksAndTimings() {
        startCard(14318);
        QCOMPARE(Text(MAIN_CORE_CLK), QString("174.997"));
        QCOMPARE(Text(MAIN_MEM_CLK), QString("166.088"));
        QCOMPARE(Text(MAIN_TIM0), QString("0x03222321"));
        QCOMPARE(Text(MAIN_TIM1), QString("0x00070209"));
        QCOMPARE(Text(MAIN_TIM2), QString("0x00000506"));
    }

    // The question says, for each clock, what was asked for and what the card will run at.
    void setClocksAfterTheConfirmation_data() {
        QTest::addColumn<int>("ref");
        QTest::addColumn<QString>("memTyped");
        QTest::addColumn<uint>("coreWord");
        QTest::addColumn<uint>("memWord");
        QTest::addColumn<QString>("coreShown");
        QTest::addColumn<QString>("memShown");
        QTest::newRow("14318") << 14318 << "166" << 0x6207u << 0x740Au << "200.452" << "166.088";
        QTest::newRow("13500") << 13500 << "166" << 0xA30Bu << 0x7B0Au << "200.045" << "166.050";
        QTest::newRow("800 MHz memory") << 14318 << "800" << 0x6207u << hw::PackPll(4, 223, 0) << "200.452"
                                        << "798.228";
    }
    void setClocksAfterTheConfirmation() {
        QFETCH(int, ref);
        QFETCH(QString, memTyped);
        QFETCH(uint, coreWord);
        QFETCH(uint, memWord);
        QFETCH(QString, coreShown);
        QFETCH(QString, memShown);
        startCard(ref);
        card_->setReg(hw::kRegMemPll, 0x7A09);  // something else than the words asked for
        Type(MAIN_CORE_CLK, "200");
        Type(MAIN_MEM_CLK, memTyped);
        QVERIFY(card_->registerWrites().empty());  // typing alone changes nothing
        dialogs_.confirmAnswers.push_back(1);
        dialogs_.countdownAnswers.push_back(1);  // keeps them
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 1);
        QCOMPARE(dialogs_.shown[0].title, std::string("Tarnell"));
        const std::string question = "Core and Memory clocks will be changed now!\n"
                                     "Core clock: 200 MHz requested, runs at " + coreShown.toStdString() + " MHz\n"
                                     "Memory clock: " + memTyped.toStdString() + " MHz requested, runs at " +
                                     memShown.toStdString() + " MHz\n"
                                     "Are You shure?";
        QCOMPARE(dialogs_.shown[0].text, question);
        QCOMPARE(card_->reg(hw::kRegCorePll), coreWord);
        QCOMPARE(card_->reg(hw::kRegMemPll), memWord);
        // The fields show what the card now runs at, not what was typed.
        QCOMPARE(Text(MAIN_CORE_CLK), coreShown);
        QCOMPARE(Text(MAIN_MEM_CLK), memShown);
        QCOMPARE(liveClocks.base_freq, ref);
    }

    // After the change the user is asked to keep the clocks, with a 15-second countdown, while
    // the card runs them and the fields show them. Unless kept, the card gets back the words it
    // held before the change, whole (bits 20 to 31 included), and the fields show them again.
    void keepOrRevert_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("keep") << 1 << true;
        QTest::newRow("revert") << 0 << false;
        QTest::newRow("time-out") << int(VAL_TIMED_OUT) << false;
    }
    void keepOrRevert() {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        startCard(14318);
        const uint32_t oldCore = 0xABC06E09, oldMem = 0x00F0740A;  // 174.997 and 166.088 MHz
        card_->setReg(hw::kRegCorePll, oldCore);
        card_->setReg(hw::kRegMemPll, oldMem);
        GetCurrentClocks();
        Type(MAIN_CORE_CLK, "200");
        Type(MAIN_MEM_CLK, "183");
        const uint32_t newCore = hw::CalcCorePLL(200000, 14318).word();
        const uint32_t newMem = hw::CalcMemPLL(183000, 14318).word();
        QString coreWhileAsked, memWhileAsked;
        uint32_t coreRegWhileAsked = 0, memRegWhileAsked = 0;
        dialogs_.onCountdown = [&] {
            coreWhileAsked = Text(MAIN_CORE_CLK);
            memWhileAsked = Text(MAIN_MEM_CLK);
            coreRegWhileAsked = card_->reg(hw::kRegCorePll);
            memRegWhileAsked = card_->reg(hw::kRegMemPll);
        };
        dialogs_.confirmAnswers.push_back(1);
        dialogs_.countdownAnswers.push_back(answer);
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 1);
        QCOMPARE(dialogs_.count("countdown"), 1);
        const auto& asked = dialogs_.shown.back();
        QCOMPARE(asked.kind, std::string("countdown"));
        QCOMPARE(asked.title, std::string("Tarnell"));
        QCOMPARE(asked.text, std::string("Keep these clocks?"));
        QCOMPARE(asked.countdown.seconds, 15);
        QCOMPARE(asked.countdown.countdown, std::string("The previous clocks come back in %d s."));
        QCOMPARE(coreRegWhileAsked, newCore);
        QCOMPARE(memRegWhileAsked, newMem);
        QCOMPARE(coreWhileAsked, QString::number(hw::PllFrequency(newCore, 14318) / 1000.0, 'f', 3));
        QCOMPARE(memWhileAsked, QString::number(hw::PllFrequency(newMem, 14318) / 1000.0, 'f', 3));
        QCOMPARE(card_->reg(hw::kRegCorePll), kept ? newCore : oldCore);
        QCOMPARE(card_->reg(hw::kRegMemPll), kept ? newMem : oldMem);
        QCOMPARE(card_->bracketsOpened(), kept ? 1 : 2);
        QCOMPARE(Text(MAIN_CORE_CLK), kept ? coreWhileAsked : QString("174.997"));
        QCOMPARE(Text(MAIN_MEM_CLK), kept ? memWhileAsked : QString("166.088"));
    }

    // No answer to the real dialog: it counts down and reverts by itself (one second of its
    // countdown made short here, so the test does not wait 15 seconds).
    void theRealCountdownRunsOutAndReverts() {
        startCard(14318);
        const uint32_t oldCore = card_->reg(hw::kRegCorePll), oldMem = card_->reg(hw::kRegMemPll);
        Type(MAIN_CORE_CLK, "200");
        rte::SetCountdownSecond(std::chrono::milliseconds(5));
        dialogs_.realCountdown = true;
        QStringList texts;
        QTimer poll;  // reads the dialog's text as it counts down
        QObject::connect(&poll, &QTimer::timeout, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && (texts.isEmpty() || texts.back() != box->text())) texts << box->text();
        });
        dialogs_.onCountdown = [&poll] { poll.start(1); };
        dialogs_.confirmAnswers.push_back(1);
        ClickSetClocks();
        poll.stop();
        rte::SetCountdownSecond(std::chrono::milliseconds(1000));
        dialogs_.realCountdown = false;
        QCOMPARE(dialogs_.count("countdown"), 1);
        QVERIFY(!texts.isEmpty());
        const QRegularExpression form("^Keep these clocks\\?\n\nThe previous clocks come back in ([0-9]+) s\\.$");
        for (const QString& t : texts) QVERIFY2(form.match(t).hasMatch(), qPrintable(t));
        QCOMPARE(card_->reg(hw::kRegCorePll), oldCore);
        QCOMPARE(card_->reg(hw::kRegMemPll), oldMem);
        QCOMPARE(card_->bracketsOpened(), 2);
        QCOMPARE(Text(MAIN_CORE_CLK), QString("174.997"));
    }

    // The real dialog's Keep button keeps the clocks; it shows the full 15 seconds first.
    void theRealDialogsKeepButtonKeeps() {
        startCard(14318);
        Type(MAIN_CORE_CLK, "200");
        dialogs_.realCountdown = true;
        QString shownText;
        dialogs_.onCountdown = [&] {
            QTimer::singleShot(0, [&shownText] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                shownText = box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "&Keep") b->click();
            });
        };
        dialogs_.confirmAnswers.push_back(1);
        ClickSetClocks();
        dialogs_.realCountdown = false;
        QVERIFY2(shownText.startsWith("Keep these clocks?\n\nThe previous clocks come back in "), qPrintable(shownText));
        QCOMPARE(card_->reg(hw::kRegCorePll), hw::CalcCorePLL(200000, 14318).word());
        QCOMPARE(card_->bracketsOpened(), 1);
        QCOMPARE(Text(MAIN_CORE_CLK), QString("200.452"));
    }

    void answeringNoWritesNothingAndShowsTheCardsClocks() {
        startCard(14318);
        Type(MAIN_CORE_CLK, "250");
        Type(MAIN_MEM_CLK, "200");
        dialogs_.confirmAnswers.push_back(0);
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 1);
        QVERIFY(card_->registerWrites().empty());
        QCOMPARE(card_->bracketsOpened(), 0);
        QCOMPARE(Text(MAIN_CORE_CLK), QString("174.997"));
        QCOMPARE(Text(MAIN_MEM_CLK), QString("166.088"));
    }

    void withoutLiveClockControlNothingIsAskedOrTouched() {
        startCard(14318);
        CanChangeClocks = 0;
        dialogs_.confirmAnswers.push_back(1);
        ClickSetClocks();
        QCOMPARE(static_cast<int>(dialogs_.shown.size()), 0);
        QVERIFY(card_->ops().empty());
    }

    // A card found outside the safe range is shown as it runs. The set-clocks command refuses
    // a typed value outside the range without asking and without touching the card, but a
    // clock left as the card reports it goes back as it is and does not block a change of the
    // other clock.
    void aClockOutsideTheSafeRangeIsRefusedOnlyWhenTyped_data() {
        QTest::addColumn<int>("outside");  // the clock the card runs outside its range
        QTest::newRow("core at 71.590") << int(MAIN_CORE_CLK);
        QTest::newRow("memory at 71.590") << int(MAIN_MEM_CLK);
    }
    void aClockOutsideTheSafeRangeIsRefusedOnlyWhenTyped() {
        QFETCH(int, outside);
        const bool core = outside == MAIN_CORE_CLK;
        const int other = core ? MAIN_MEM_CLK : MAIN_CORE_CLK;
        auto c = std::make_unique<hw::SimCard>(14318);
        c->setReg(core ? hw::kRegCorePll : hw::kRegMemPll, hw::PackPll(14, 70, 0));  // 71,590 kHz
        startOn(std::move(c));
        QCOMPARE(Text(outside), QString("71.590"));
        dialogs_.confirmAnswers.assign({1, 1});
        dialogs_.countdownAnswers.assign({1, 1, 1});  // every change kept

        // Typed outside the range (the field shows down to the card's clock): refused.
        Type(outside, "75");
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 0);
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR!"));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("The core clock must lie between 80 and 400 MHz and the memory clock between 80 and "
                             "800 MHz.\nThe card's clocks were not changed."));
        QVERIFY(card_->ops().empty());
        QCOMPARE(Text(outside), QString("75.000"));  // the typed value stays to be corrected

        // Left as the card reports it, and only the other clock changed: the change goes
        // through and the clock outside the range is programmed as it runs.
        Type(outside, "71.590");
        Type(other, "150");
        ClickSetClocks();
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.count("confirm"), 1);
        const uint32_t coreWord = core ? hw::CalcCorePLL(71590, 14318).word() : hw::CalcCorePLL(150000, 14318).word();
        const uint32_t memWord = core ? hw::CalcMemPLL(150000, 14318).word() : hw::CalcMemPLL(71590, 14318).word();
        QCOMPARE(card_->reg(hw::kRegCorePll), coreWord);
        QCOMPARE(card_->reg(hw::kRegMemPll), memWord);

        // Nothing typed at all: both go back as the card reports them.
        card_->clearOps();
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 2);
        QCOMPARE(card_->reg(hw::kRegCorePll), coreWord);
        QCOMPARE(card_->reg(hw::kRegMemPll), memWord);
        QVERIFY(!card_->registerWrites().empty());

        // A value in range then goes through, and the field holds the safe range again.
        dialogs_.confirmAnswers.assign({1});
        Type(outside, "150");
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 3);
        QCOMPARE(card_->reg(core ? hw::kRegCorePll : hw::kRegMemPll),
                 core ? hw::CalcCorePLL(150000, 14318).word() : hw::CalcMemPLL(150000, 14318).word());
        double lo = 0, hi = 0;
        GetCtrlAttribute(mp, outside, ATTR_MIN_VALUE, &lo);
        GetCtrlAttribute(mp, outside, ATTR_MAX_VALUE, &hi);
        QCOMPARE(lo, 80.0);
        QCOMPARE(hi, core ? 400.0 : 800.0);
    }

    // A clock the card reports as 0 (a word without a divider) passes through unrefused, but no
    // synthesizer setting gives it: the card is not touched and the user is told so.
    void aChangeWithoutCoefficientsSaysSo() {
        auto c = std::make_unique<hw::SimCard>(14318);
        c->setReg(hw::kRegCorePll, hw::PackPll(0, 70, 0));
        startOn(std::move(c));
        QCOMPARE(Text(MAIN_CORE_CLK), QString("0.000"));
        dialogs_.confirmAnswers.assign({1});
        Type(MAIN_MEM_CLK, "150");
        ClickSetClocks();
        QCOMPARE(dialogs_.count("confirm"), 1);
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("No synthesizer setting gives these clocks.\nThe card's clocks were not changed."));
        QVERIFY(card_->registerWrites().empty());
        QCOMPARE(card_->bracketsOpened(), 0);
    }

    // A value typed outside the safe range stays as typed and is shown as out of range.
    void theClockFieldsKeepATypedValueOutsideTheSafeRanges() {
        startCard(14318);
        Type(MAIN_CORE_CLK, "450");
        Type(MAIN_MEM_CLK, "900");
        QCOMPARE(Spin(MAIN_CORE_CLK)->value(), 450.0);
        QCOMPARE(Spin(MAIN_MEM_CLK)->value(), 900.0);
        int out = 0;
        GetCtrlAttribute(mp, MAIN_CORE_CLK, ATTR_OUT_OF_RANGE, &out);
        QCOMPARE(out, 1);
        GetCtrlAttribute(mp, MAIN_MEM_CLK, ATTR_OUT_OF_RANGE, &out);
        QCOMPARE(out, 1);
        Type(MAIN_CORE_CLK, "300");
        GetCtrlAttribute(mp, MAIN_CORE_CLK, ATTR_OUT_OF_RANGE, &out);
        QCOMPARE(out, 0);
    }

    void unsupportedStartUpDimsTheSixControls() {
        const std::string other = dir_.file("other.rom");
        QVERIFY(ImageBuilder().device(0x0400).writeFile(other));
        QVERIFY2(program_.start({.cardImage = other, .ports = true}), program_.why());
        QCOMPARE(CanChangeClocks, 0);
        for (int id : LiveClockControls) QCOMPARE(Dimmed(id), 1);
    }

    // A supported image whose card ports cannot be reached: live clock control is off, the
    // six controls are dimmed and clocks asked for are dropped.
    void supportedImageWithoutPortAccess() {
        // `tarnell c=200`: the window comes up instead of the clocks being set.
        QVERIFY2(program_.start({.cardImage = rom_, .args = {"c=200"}}), program_.why());
        QCOMPARE(CanChangeClocks, 0);
        QVERIFY(ClockStartupFailed());  // said on standard error; the program ends with code 1
        for (int id : LiveClockControls) QCOMPARE(Dimmed(id), 1);
        // The window shows the image as a start without clocks asked for shows it: every field,
        // the title, and nothing to undo or mark.
        std::vector<std::pair<int, std::string>> shown;
        for (int id : {int(MAIN_IMAGE_SUMMARY), int(MAIN_DEVICE_ID), int(MAIN_VERSION), int(MAIN_IDENT),
                       int(MAIN_ID1), CoreClkCtl[0], MemClkCtl[7], MemTypeCtl[15]}) {
            shown.emplace_back(id, program_.text(id));
            QVERIFY2(!shown.back().second.empty(), qPrintable(QString::number(id)));
            QCOMPARE(Dimmed(id), 0);
        }
        const QString title = program_.title();
        QVERIFY(!CanUndo());
        QVERIFY(!EditsPending());
        QVERIFY2(program_.start({.cardImage = rom_}), program_.why());
        for (const auto& [id, text] : shown) QCOMPARE(program_.text(id), text);
        QCOMPARE(program_.title(), title);
    }
};

QTEST_MAIN(ClocksWindow)
#include "clocks_window.moc"
