// DOS code pages as Unicode characters, and their names.
//
// A code page's character for each code 0x00..0xFF comes from the tables the program
// carries (font/codepage_tables.inc, converted once with the GNU C library's iconv; see
// font/codepage_sources.h), except that 0x01..0x1F and 0x7F are the IBM graphic
// characters a text-mode screen shows for them (the smiling faces, the card suits, ...,
// the house), as in the sign-on text. A code that converts to a C1 control character
// (U+0080..U+009F) shows nothing and counts as undefined.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnell::font {

struct CodePageChars {
    int code_page = 0;
    std::array<char32_t, 256> ch{};  // the character of each code
    std::array<bool, 256> has{};     // false where the code page leaves the code undefined
};

// A code page's codes by their characters, for looking up many characters: the defined codes
// sorted by character (equal characters by code), and where each character's run of codes
// begins, through a table per 256 characters of the Basic Multilingual Plane that holds one
// (the code pages' characters all lie there; one beyond is searched for).
class CodeIndex {
public:
    explicit CodeIndex(const CodePageChars& cp);

    // Calls take(code) for each defined code whose character is ch, lowest first.
    template <class Take>
    void forEachCode(char32_t ch, Take take) const {
        size_t i = kNone;
        if (ch > 0xFFFF) {
            i = static_cast<size_t>(std::lower_bound(sorted_.begin(), sorted_.begin() + n_, std::make_pair(ch, uint8_t{0})) -
                                    sorted_.begin());
        } else if (const uint16_t b = block_[ch >> 8]; b != 0) {
            i = blocks_[b - 1u][ch & 0xFF];
        }
        for (; i < static_cast<size_t>(n_) && sorted_[i].first == ch; ++i) take(sorted_[i].second);
    }
    // The defined codes.
    int size() const { return n_; }

private:
    static constexpr uint16_t kNone = 0xFFFF;
    std::array<std::pair<char32_t, uint8_t>, 256> sorted_{};
    int n_ = 0;
    std::array<uint16_t, 256> block_{};              // per high byte: its table's number + 1, or 0
    std::vector<std::array<uint16_t, 256>> blocks_;  // per low byte: the first place in sorted_, or kNone
};

// The index of a code page CodePageCharacters gives, made at its first use and kept; null
// for any other table.
const CodeIndex* KeptCodeIndex(const CodePageChars& cp);

// The DOS code pages a console font can be mapped to: 437, 737, 775, 850, 852, 855,
// 857, 858, 860-866, 869 and 1125.
const std::vector<int>& ConsoleCodePages();
// Every code page the program carries characters for, in ascending order.
const std::vector<int>& KnownCodePages();

// The characters of a code page, made once and kept. Null for a code page the program
// carries no table for.
const CodePageChars* CodePageCharacters(int codePage);

// Sign-on text in a code page. Every code 0x01..0xFF is one character: the code page's
// own, the graphic character for 0x01..0x1F and 0x7F, or for a code the code page
// leaves undefined the placeholder U+E000 + code, so that text and bytes map onto each
// other exactly.
constexpr char32_t kPlaceholderBase = 0xE000;
// The character code shows (0 for code 0).
char32_t TextChar(const CodePageChars& cp, uint8_t code);
// The code 1..255 that shows c: the code page's own code for it first (as iconv encodes
// it), then a graphic character's code, then an undefined code's placeholder; -1 when
// no code shows c.
int TextCode(const CodePageChars& cp, char32_t c);
// Bytes as their characters, UTF-8 (byte 0 ends the text).
std::string TextToUtf8(const CodePageChars& cp, const std::string& bytes);

// One line of UTF-8 text encoded in a code page. On a refusal, bytes holds the codes of
// the characters before and after the first refused one; column is that character's
// place in the line (1 = the first character), refused the character (0 where the text
// is not UTF-8).
struct EncodedLine {
    std::string bytes;
    int column = 0;  // 0: every character encoded
    char32_t refused = 0;
};
EncodedLine EncodeUtf8Line(const CodePageChars& cp, const std::string& utf8);

// "U+20AC"
std::string CodePointName(char32_t c);

// The name of a DOS code page ("Cyrillic Russian" for 866), or null when unknown.
const char* CodePageName(int codePage);
// "866 — Cyrillic Russian", or the bare number when the name is unknown.
std::string CodePageLabel(int codePage);


}  // namespace tarnell::font
