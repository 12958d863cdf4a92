#include <gtest/gtest.h>

#include <string>

#include "hw/pll.h"

using namespace tarnell::hw;

namespace {

struct PllCase {
    int base;
    bool memory;
    int32_t request;
    int M, N, P;
    uint32_t error;
    uint32_t word;
    uint32_t readsBack;
};

// The reference table of requests, including the ties (14318 core 200,000: every M gives
// 452; 13500 memory 350,000: M 1..4 all give 1,000) and the memory search's switch at
// V = 300,000.
const PllCase kCases[] = {
    {14318, false, 200000, 7, 98, 0, 452, 0x6207, 200452},
    {14318, true, 166000, 10, 116, 0, 88, 0x740A, 166088},
    {14318, false, 90000, 7, 88, 1, 2, 0x15807, 89998},
    {14318, false, 350000, 9, 220, 0, 4, 0xDC09, 349995},
    {14318, true, 300000, 1, 21, 0, 678, 0x1501, 300678},
    {13500, false, 200000, 11, 163, 0, 45, 0xA30B, 200045},
    {13500, true, 183000, 9, 122, 0, 0, 0x7A09, 183000},
    {13500, true, 299999, 9, 200, 0, 1, 0xC809, 300000},
    {13500, true, 350000, 1, 26, 0, 1000, 0x1A01, 351000},
    {13500, false, 128000, 8, 76, 0, 250, 0x4C08, 128250},
    // 127,999 is doubled once; 128,000 (above) is not.
    {14318, false, 127999, 8, 143, 1, 63, 0x18F08, 127967},
};

}  // namespace

class PllTable : public ::testing::TestWithParam<PllCase> {};

TEST_P(PllTable, SearchFindsTheCoefficientsAndTheWordReadsBack) {
    const PllCase& c = GetParam();
    const PllCoeffs r = c.memory ? CalcMemPLL(c.request, c.base) : CalcCorePLL(c.request, c.base);
    EXPECT_EQ(r.M, c.M);
    EXPECT_EQ(r.N, c.N);
    EXPECT_EQ(r.P, c.P);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.word(), c.word);
    EXPECT_EQ(PllFrequency(r.word(), c.base), c.readsBack);
}

INSTANTIATE_TEST_SUITE_P(Reference, PllTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PllCase>& i) {
                             return std::string(i.param.memory ? "memory" : "core") + "_" +
                                    std::to_string(i.param.base) + "_" +
                                    std::to_string(i.param.request);
                         });

TEST(Pll, ReadingFormulaIgnoresBitsAboveP) {
    // 14318 x 88 = 1,259,984; / 7 = 179,997; >> 1 = 89,998.
    EXPECT_EQ(PllFrequency(0x15807, 14318), 89998u);
    EXPECT_EQ(PllFrequency(0xABC15807, 14318), 89998u);
    EXPECT_EQ(PllFrequency(PackPll(1, 255, 15), 14318), (14318u * 255u) >> 15);
}

TEST(Pll, WordWithoutReferenceDividerReadsAsZero) {
    EXPECT_EQ(PllFrequency(0x6200, 14318), 0u);
}

TEST(Pll, MemorySearchSwitchesRangesAtExactlyV300000) {
    // 299,999 kHz searches M 7..14 (the table gives M 9); 300,000 searches M 1..4.
    EXPECT_GE(CalcMemPLL(299999, 13500).M, 7);
    EXPECT_LE(CalcMemPLL(300000, 13500).M, 4);
    EXPECT_LE(CalcMemPLL(300000, 14318).M, 4);
    // The core search never switches.
    EXPECT_GE(CalcCorePLL(350000, 13500).M, 7);
}

TEST(Pll, CandidatesTheWordCannotHoldAreSkipped) {
    // Unbounded, these requests would pick N = 257 (M = 14), which runs into the P field.
    struct { int base; bool memory; int32_t request; } cases[] = {
        {14318, false, 262668}, {13500, false, 123831}, {14318, true, 262668},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const PllCoeffs r =
            c.memory ? CalcMemPLL(c.request, c.base) : CalcCorePLL(c.request, c.base);
        ASSERT_TRUE(r.found());
        EXPECT_GE(r.N, 1);
        EXPECT_LE(r.N, 255);
        EXPECT_EQ((r.word() >> 8) & 0xFF, static_cast<uint32_t>(r.N));
        EXPECT_EQ((r.word() >> 16) & 0xF, static_cast<uint32_t>(r.P));
    }
    // The best word that fits: 14318 core 262,668 gives M 9, N 165 (error 171).
    const PllCoeffs r = CalcCorePLL(262668, 14318);
    EXPECT_EQ(r.M, 9);
    EXPECT_EQ(r.N, 165);
    EXPECT_EQ(r.error, 171u);
}

TEST(Pll, EveryWordInTheSafeRangesHoldsItsCoefficients) {
    for (int base : {14318, 13500}) {
        for (int32_t r = 80000; r <= 800000; r += 997) {
            for (bool memory : {false, true}) {
                if (!memory && r > 400000) continue;
                const PllCoeffs c = memory ? CalcMemPLL(r, base) : CalcCorePLL(r, base);
                ASSERT_TRUE(c.found()) << base << " " << r;
                ASSERT_LE(c.N, 255) << base << " " << r;
                const uint32_t f = PllFrequency(c.word(), base);
                // The output misses by at most the error at V divided by 2^P (plus truncation).
                ASSERT_LE(f > static_cast<uint32_t>(r) ? f - r : r - f, (c.error >> c.P) + 1)
                    << base << " " << r;
            }
        }
    }
}

TEST(Pll, RequestsOfZeroOrLessFindNothing) {
    for (int32_t r : {0, -1, -200000}) {
        EXPECT_FALSE(CalcCorePLL(r, 14318).found());
        EXPECT_FALSE(CalcMemPLL(r, 14318).found());
    }
    // 1,023 kHz and more always find coefficients with P at most 7.
    const PllCoeffs c = CalcCorePLL(1023, 14318);
    EXPECT_TRUE(c.found());
    EXPECT_LE(c.P, 7);
}
