// Installs a simulated card behind the ports for one test and takes it out afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"

namespace tarnell::testing {

class SimCardTest : public ::testing::Test {
protected:
    void SetUp() override { install(14318); }
    void TearDown() override {
        hw::InstallPorts(nullptr);
        hw::baseport = 0;
    }
    // A new card with the given reference, its extended registers open, recording ports.
    void install(int referenceKhz, bool unlocked = true) {
        auto c = std::make_unique<hw::SimCard>(referenceKhz);
        card = c.get();
        card->setUnlocked(unlocked);
        card->recordOps(true);
        hw::InstallPorts(std::move(c));
        hw::baseport = 0;
    }
    std::vector<hw::PortOp> ops() const { return card->ops(); }

    // The card register accesses in the recorded operations: 'r' or 'w' and the address,
    // recognised by the address written into the window followed by a read or write selector.
    std::vector<std::pair<char, uint32_t>> accesses() const {
        std::vector<std::pair<char, uint32_t>> out;
        const auto& o = card->ops();
        const uint16_t B = card->crtcPort();
        for (size_t i = 0; i + 2 < o.size(); ++i) {
            if (!(o[i] == Out16(0x3D2, o[i].value)) || !(o[i + 1] == Out16(0x3D0, o[i + 1].value)))
                continue;
            const uint32_t a = (uint32_t{o[i].value} << 16) | o[i + 1].value;
            if (o[i + 2] == Out16(B, 0x0538)) out.emplace_back('r', a);
            else if (i + 4 < o.size() && o[i + 2] == Out16(B, 0x0738) && o[i + 4].port == 0x3D2)
                out.emplace_back('w', a);
        }
        return out;
    }

    static hw::PortOp In8(uint16_t p, uint16_t v) { return {false, 8, p, v, false}; }
    static hw::PortOp Out8(uint16_t p, uint16_t v) { return {true, 8, p, v, false}; }
    static hw::PortOp In16(uint16_t p, uint16_t v) { return {false, 16, p, v, false}; }
    static hw::PortOp Out16(uint16_t p, uint16_t v) { return {true, 16, p, v, false}; }

    hw::SimCard* card = nullptr;
};

inline void PrintTo(const hw::PortOp& op, std::ostream* os) { *os << hw::FormatPortOp(op); }

}  // namespace tarnell::testing

namespace tarnell::hw {
inline void PrintTo(const PortOp& op, std::ostream* os) { *os << FormatPortOp(op); }
}  // namespace tarnell::hw
