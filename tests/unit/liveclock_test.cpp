/*
 * Sets and reads clocks on a simulated card and checks both the register values and the port
 * operations that led to them. start() installs the card and clears its log, so what a test finds
 * there comes from the calls it makes afterwards. The tests then call GetSpeed, ChangeSpeed or
 * ReadCurrentClocks and look at the log at two levels: single port operations, and whole register
 * accesses of 18 operations each. The CRTC index is state shared with other users of the card, so
 * several tests check that it is put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hw/cardregs.h"
#include "hw/liveclock.h"
#include "hw/pll.h"
#include "tests/unit/sim_fixture.h"

using namespace tarnell::hw;
using tarnell::testing::SimCardTest;

namespace {

class LiveClock : public SimCardTest {
protected:
    // Call this before touching card. The log is cleared last, so that nothing done during set-up
    // counts in the tests' operation totals.
    void start(int ref, bool unlocked = false) {
        install(ref, unlocked);
        card->setCrtcIndex(0x0C);  // an index some other user left behind
        SetBaseport();
        card->clearOps();
    }
    ClockState st;
};

// ref is in kHz, the shown clocks in MHz. In these words the second byte multiplies and the low
// byte divides: 0x6207 at 14,318 is 14,318 * 98 / 7 = 200,452 kHz.
struct SetCase {
    int ref;
    uint32_t coreWord, memWord;
    double coreShown, memShown;
};

}  // namespace

class LiveClockSet : public LiveClock, public ::testing::WithParamInterface<SetCase> {};

// The memory clock is passed before the core clock, both in kHz. The clocks read back are those
// the words give, not the ones asked for: 166,000 becomes 166.088 or 166.05 MHz, depending on the
// reference.
TEST_P(LiveClockSet, SetsTheWordsAndReadsBackTheClocksTheyGive) {
    const SetCase& c = GetParam();
    start(c.ref);
    ASSERT_TRUE(ChangeSpeed(true, st, 166000, 200000));
    EXPECT_EQ(st.base_freq, c.ref);
    EXPECT_EQ(card->reg(kRegCorePll), c.coreWord);
    EXPECT_EQ(card->reg(kRegMemPll), c.memWord);
    ASSERT_TRUE(ReadCurrentClocks(true, st));
    EXPECT_DOUBLE_EQ(st.nvclk_d, c.coreShown);
    EXPECT_DOUBLE_EQ(st.memclk_d, c.memShown);
}

INSTANTIATE_TEST_SUITE_P(BothReferences, LiveClockSet,
                         ::testing::Values(SetCase{14318, 0x6207, 0x740A, 200.452, 166.088},
                                           SetCase{13500, 0xA30B, 0x7B0A, 200.045, 166.05}),
                         [](const ::testing::TestParamInfo<SetCase>& i) {
                             // Names the cases ref14318 and ref13500; test names must be unique
                             // within the suite.
                             return "ref" + std::to_string(i.param.ref);
                         });

TEST_F(LiveClock, OpensTheLockAndPutsTheCrtcIndexBack) {
    start(14318, /*unlocked=*/false);
    uint32_t mem = 0, core = 0;
    GetSpeed(true, st, &mem, &core);
    EXPECT_TRUE(card->unlocked());
    EXPECT_EQ(card->crtcIndex(), 0x0C);
    const auto& o = card->ops();
    // Stops here if the log is too short, since the next lines index into it.
    ASSERT_GE(o.size(), 4u);
    EXPECT_EQ(o[0], In8(0x3D4, 0x0C));
    EXPECT_EQ(o[1], Out8(0x3D4, 0x1F));
    EXPECT_EQ(o[2], Out8(0x3D5, 0x57));
    EXPECT_EQ(o.back(), Out8(0x3D4, 0x0C));
    // Strap, memory word, core word: three window accesses of 18 operations.
    EXPECT_EQ(o.size(), 3u + 3u * 18u + 1u);
    // The new card at 14,318 kHz: 0x6E09 and 0x740A.
    EXPECT_EQ(core, 174997u);
    // Fractions of a kHz are dropped: 14,318 * 110 / 9 = 174,997.8 and 14,318 * 116 / 10 =
    // 166,088.8.
    EXPECT_EQ(mem, 166088u);
}

TEST_F(LiveClock, ReadsInTheOrderStrapMemoryCoreThenTimings) {
    start(13500);
    card->setReg(kRegTiming0, 0x11);
    card->setReg(kRegTiming1, 0x22);
    // A value with the high bits set shows that the timing is kept as a full 32-bit word.
    card->setReg(kRegTiming2, 0xFFFFFFF0);
    ASSERT_TRUE(ReadCurrentClocks(true, st));
    using A = std::vector<std::pair<char, uint32_t>>;
    EXPECT_EQ(accesses(), (A{{'r', kRegStrap}, {'r', kRegMemPll}, {'r', kRegCorePll},
                             {'r', kRegTiming0}, {'r', kRegTiming1}, {'r', kRegTiming2}}));
    EXPECT_EQ(st.tim0, 0x11u);
    EXPECT_EQ(st.tim1, 0x22u);
    EXPECT_EQ(st.tim2, 0xFFFFFFF0u);
    EXPECT_EQ(st.base_freq, 13500);
    // The timing reads come after the index was put back and leave it at 0x38.
    EXPECT_EQ(card->crtcIndex(), 0x38);
}

TEST_F(LiveClock, FirstWriteKeepsTheUpperBitsAndTheSecondClearsThem) {
    start(14318);
    card->setReg(kRegCorePll, 0xABC31234);
    card->setReg(kRegMemPll, 0x5DE40000);
    ASSERT_TRUE(ChangeSpeed(true, st, 166000, 200000));
    using A = std::vector<std::pair<char, uint32_t>>;
    // Each synthesizer register goes through two read and write pairs, core before memory, and the
    // select register is written ahead of both.
    EXPECT_EQ(accesses(), (A{{'r', kRegStrap}, {'r', kRegPllSelect}, {'w', kRegPllSelect},
                             {'r', kRegCorePll}, {'w', kRegCorePll}, {'r', kRegCorePll},
                             {'w', kRegCorePll}, {'r', kRegMemPll}, {'w', kRegMemPll},
                             {'r', kRegMemPll}, {'w', kRegMemPll}}));
    const auto& w = card->registerWrites();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].first, kRegPllSelect);
    // The upper half 0xABC3 stays while the lower half becomes the new word 0x6207; the second
    // write then leaves 0x00006207.
    EXPECT_EQ(w[1], std::make_pair(kRegCorePll, 0xABC36207u));
    EXPECT_EQ(w[2], std::make_pair(kRegCorePll, 0x00006207u));
    EXPECT_EQ(w[3], std::make_pair(kRegMemPll, 0x5DE4740Au));
    EXPECT_EQ(w[4], std::make_pair(kRegMemPll, 0x0000740Au));
}

TEST_F(LiveClock, SelectRegisterKeepsItsOtherBits) {
    // The three start values cover no bits set, every bit but the two of 0x500, and one of those
    // two already set: 0x80000401 must become 0x80000501.
    for (uint32_t before : {0x00000000u, 0xFFFFFAFFu, 0x80000401u}) {
        start(14318);
        card->setReg(kRegPllSelect, before);
        ASSERT_TRUE(ChangeSpeed(true, st, 166000, 200000));
        EXPECT_EQ(card->reg(kRegPllSelect), before | 0x500u);
    }
}

TEST_F(LiveClock, TheTenSynthesizerAccessesRunInsideOneInterruptBracket) {
    start(14318);
    ASSERT_TRUE(ChangeSpeed(true, st, 166000, 200000));
    EXPECT_EQ(card->bracketsOpened(), 1);
    EXPECT_FALSE(card->interruptsOff());
    const auto& o = card->ops();
    const auto first = std::find_if(o.begin(), o.end(), [](const PortOp& p) { return p.interruptsOff; });
    // Searching backwards gives a reverse iterator whose base() lies one past the operation found,
    // so the distance from first counts both ends.
    const auto last = std::find_if(o.rbegin(), o.rend(), [](const PortOp& p) { return p.interruptsOff; });
    ASSERT_NE(first, o.end());
    const size_t inside = static_cast<size_t>(std::distance(first, last.base()));
    // Ten window accesses and the index put back, all with interrupts off, none outside.
    EXPECT_EQ(inside, 10u * 18u + 1u);
    // If the count of operations with interrupts off equals the length of the span, the span has
    // no hole in it.
    EXPECT_EQ(std::count_if(o.begin(), o.end(), [](const PortOp& p) { return p.interruptsOff; }),
              static_cast<long>(inside));
    // Before the bracket: the index saved, the lock opened, the strap read.
    EXPECT_EQ(static_cast<size_t>(std::distance(o.begin(), first)), 3u + 18u);
    EXPECT_EQ(*(last.base() - 1), Out8(0x3D4, 0x0C));
}

TEST_F(LiveClock, WithoutPermissionNoPortIsTouched) {
    start(14318);
    // Start values that no clock would give, so an unwanted store through either pointer shows.
    uint32_t mem = 7, core = 9;
    GetSpeed(false, st, &mem, &core);
    EXPECT_FALSE(ChangeSpeed(false, st, 166000, 200000));
    EXPECT_FALSE(ReadCurrentClocks(false, st));
    EXPECT_TRUE(card->ops().empty());
    EXPECT_EQ(mem, 7u);
    EXPECT_EQ(core, 9u);
    EXPECT_EQ(st.memclk, 0u);
}

TEST_F(LiveClock, ARequestWithoutCoefficientsWritesNothing) {
    start(14318);
    // The core clock alone could be set, as the tests above show, yet it must not be written when
    // the memory clock has no coefficients.
    EXPECT_FALSE(ChangeSpeed(true, st, 0, 200000));
    EXPECT_TRUE(card->registerWrites().empty());
    EXPECT_EQ(card->bracketsOpened(), 0);
    EXPECT_EQ(card->crtcIndex(), 0x0C);
}
