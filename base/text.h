// Numbers as the program writes them: hexadecimal, and clocks in MHz.
#pragma once

#include <cstdint>
#include <string>

namespace tarnell {

// "0x" and v in capital hexadecimal digits, at least `digits` of them: Hex(0x1A, 4) is "0x001A",
// Hex(0xC0000) is "0xC0000".
std::string Hex(uint64_t v, int digits = 1);

// v in hexadecimal digits without a prefix, at least `digits` of them, in capitals or small
// letters: HexDigits(0x1A, 4) is "001A", HexDigits(0x1A, 2, false) is "1a".
std::string HexDigits(uint64_t v, int digits, bool capitals = true);

// A clock in MHz with two decimals, as the image holds clocks (10 kHz steps): "200.00".
std::string MhzText(double mhz);

// A clock given in kHz, in MHz with three decimals: 166088 as "166.088", 200000 as "200.000".
std::string MhzFromKhz(uint32_t khz);

// The same without trailing zeros: 200000 as "200", 166088 as "166.088", 183500 as "183.5".
std::string MhzFromKhzShort(uint32_t khz);

}  // namespace tarnell
