// Addresses of the card registers the live clocks use (reached through hw/regwin.h).
#pragma once

#include <cstdint>

namespace tarnell::hw {

constexpr uint32_t kRegStrap = 0x101000;      // bit 6: 14,318 kHz reference, else 13,500
constexpr uint32_t kRegCorePll = 0x680500;    // core clock synthesizer word
constexpr uint32_t kRegMemPll = 0x680504;     // memory clock synthesizer word
constexpr uint32_t kRegPllSelect = 0x68050C;  // synthesizer select (mask 0x500)
constexpr uint32_t kRegTiming0 = 0x100220;    // memory timings, read only by this program
constexpr uint32_t kRegTiming1 = 0x100224;
constexpr uint32_t kRegTiming2 = 0x100228;

}  // namespace tarnell::hw
