#include <gtest/gtest.h>

#include "hw/regwin.h"
#include "tests/unit/sim_fixture.h"

using namespace tarnell::hw;
using tarnell::testing::SimCardTest;

namespace {

class RegWindow : public SimCardTest {
protected:
    // Window state before the access: register 0x38 holds 0x2A, the index 0x11, the
    // window address has bit 15 of its low half set.
    void prepare(uint32_t heldAddress = 0x00128ABC) {
        card->setCrtc(0x38, 0x2A);
        card->setCrtcIndex(0x11);
        card->setWindowAddress(heldAddress);
        card->setReg(heldAddress, 0x0000BEEF);
        card->setReg(0x680500, 0x12345678);
        SetBaseport();
        card->clearOps();
    }

    // The 18 steps of one read of register A (value V), B the CRTC index port.
    std::vector<PortOp> readSequence(uint16_t B, uint32_t A, uint32_t V, uint32_t held,
                                     uint16_t heldData) {
        return {
            Out8(B, 0x38),
            In16(B, 0x2A38),
            Out16(B, 0x0538),
            In16(0x3D0, heldData),
            Out16(B, 0x0338),
            In16(0x3D0, held & 0xFFFF),
            In16(0x3D2, held >> 16),
            Out16(0x3D2, A >> 16),
            Out16(0x3D0, A & 0xFFFF),
            Out16(B, 0x0538),
            In16(0x3D2, V >> 16),
            In16(0x3D0, V & 0xFFFF),
            Out16(B, 0x0338),
            Out16(0x3D2, held >> 16),
            Out16(0x3D0, held & 0xFFFF),
            Out16(B, 0x0738),
            Out16(0x3D0, heldData),
            Out16(B, 0x2A38),
        };
    }
};

}  // namespace

TEST_F(RegWindow, ReadRunsTheEighteenStepsAndGivesTheRegister) {
    prepare();
    int32_t v = 0;
    IN_LONGWORD(0x680500, &v);
    EXPECT_EQ(static_cast<uint32_t>(v), 0x12345678u);
    EXPECT_EQ(ops(), readSequence(0x3D4, 0x680500, 0x12345678, 0x00128ABC, 0xBEEF));
}

TEST_F(RegWindow, WriteRunsStepsOneToNineThenTheDataThenThirteenToEighteen) {
    prepare();
    OUT_LONGWORD(0x680504, static_cast<int32_t>(0xCAFE740Au));
    EXPECT_EQ(card->reg(0x680504), 0xCAFE740Au);
    std::vector<PortOp> expect = readSequence(0x3D4, 0x680504, 0, 0x00128ABC, 0xBEEF);
    expect.erase(expect.begin() + 9, expect.begin() + 12);
    expect.insert(expect.begin() + 9,
                  {Out16(0x3D4, 0x0738), Out16(0x3D0, 0x740A), Out16(0x3D2, 0xCAFE)});
    EXPECT_EQ(ops(), expect);
    ASSERT_EQ(card->registerWrites().size(), 1u);  // committed once, with its high half
}

TEST_F(RegWindow, WindowStateIsPutBackAfterEveryAccess) {
    prepare(0x7FFF8001);  // low half with bit 15 set, high half too
    int32_t v = 0;
    IN_LONGWORD(0x101000, &v);
    OUT_LONGWORD(0x100000, 5);
    EXPECT_EQ(card->windowAddress(), 0x7FFF8001u);
    EXPECT_EQ(card->crtc(0x38), 0x2A);
    EXPECT_EQ(card->crtcIndex(), 0x38);
    // The saved read data goes back as the low half of the write data; nothing committed.
    EXPECT_EQ(card->windowData() & 0xFFFF, 0xBEEFu);
    EXPECT_EQ(card->reg(0x7FFF8001), 0x0000BEEFu);
    EXPECT_EQ(card->reg(0x100000), 5u);
    EXPECT_EQ(card->registerWrites().size(), 1u);
}

TEST_F(RegWindow, MonochromeAddressingMovesTheCrtcButNotTheWindow) {
    card->setMisc(0x66);  // bit 0 clear
    prepare();
    EXPECT_EQ(baseport, 0x3B4);
    int32_t v = 0;
    IN_LONGWORD(0x680500, &v);
    EXPECT_EQ(static_cast<uint32_t>(v), 0x12345678u);
    EXPECT_EQ(ops(), readSequence(0x3B4, 0x680500, 0x12345678, 0x00128ABC, 0xBEEF));
}

TEST_F(RegWindow, BaseportFollowsBitZeroOfMiscellaneousOutput) {
    for (auto [misc, port] : {std::pair{0x67, 0x3D4}, {0x01, 0x3D4}, {0x66, 0x3B4}, {0xFE, 0x3B4}}) {
        card->setMisc(static_cast<uint8_t>(misc));
        card->clearOps();
        SetBaseport();
        EXPECT_EQ(baseport, port) << misc;
        EXPECT_EQ(ops(), (std::vector<PortOp>{In8(0x3CC, static_cast<uint16_t>(misc))}));
    }
}

TEST_F(RegWindow, TwoReadsGiveTwoFullSequences) {
    prepare();
    int32_t a = 0, b = 0;
    IN_LONGWORD(0x680500, &a);
    IN_LONGWORD(0x680500, &b);
    EXPECT_EQ(a, b);
    std::vector<PortOp> once = readSequence(0x3D4, 0x680500, 0x12345678, 0x00128ABC, 0xBEEF);
    // The second read finds the index at 0x38 (left so by the first), register 0x38 at 0x2A.
    std::vector<PortOp> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(ops(), twice);
}

TEST_F(RegWindow, ValuesWithTheTopBitSetKeepTheirBitPattern) {
    prepare();
    card->setReg(0x100228, 0x80008000);
    EXPECT_EQ(ReadCardRegister(0x100228), 0x80008000u);
    WriteCardRegister(0xFFFFFFFC, 0xFFFF0001);
    EXPECT_EQ(card->reg(0xFFFFFFFC), 0xFFFF0001u);
}
