// DOS code pages as Unicode characters, and their names.
//
// A code page's character for each code 0x00..0xFF comes from the system's iconv,
// except that 0x01..0x1F and 0x7F are the IBM graphic characters a text-mode
// screen shows for them (the smiling faces, the card suits, ..., the house), as in
// the sign-on text.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tarnell::font {

struct CodePageChars {
    int code_page = 0;
    std::array<char32_t, 256> ch{};  // the character of each code
    std::array<bool, 256> has{};     // false where iconv gives no character for the code
};

// The DOS code pages a console font can be mapped to: 437, 737, 775, 850, 852, 855,
// 857, 858, 860-866, 869 and 1125, those of them that the system's iconv converts.
const std::vector<int>& ConsoleCodePages();

// The characters of a code page, converted once and kept. Null when iconv does not
// convert it.
const CodePageChars* CodePageCharacters(int codePage);

// Converts a code page with iconv, each time anew. False when iconv does not know it.
bool ConvertCodePage(int codePage, CodePageChars* out);

// The name of a DOS code page ("Cyrillic Russian" for 866), or null when unknown.
const char* CodePageName(int codePage);
// "866 — Cyrillic Russian", or the bare number when the name is unknown.
std::string CodePageLabel(int codePage);


}  // namespace tarnell::font
