// Code page 437 as a text-mode screen shows it: every byte 0x01..0xFF is one
// character (the graphic characters for 0x01..0x1F and 0x7F), so a line of
// bytes and its characters map onto each other exactly.
#pragma once

#include <cstdint>

namespace tarnell {

// The character byte shows (0 for byte 0).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte 1..255 that shows ch, or -1 when no byte shows it.
int UnicodeToCp437(char32_t ch);

}  // namespace tarnell

#include <string>

namespace tarnell {

// Bytes shown as their code page 437 characters, as UTF-8 text (byte 0 ends the text).
std::string Cp437ToUtf8(const std::string& bytes);

}  // namespace tarnell
