// Screen-font headers inside the bytes of a code page file, and the walk over
// one code page's fonts.
//
// A screen-font header is 6 bytes: height (rows per glyph), width, the aspect
// word (signed 16-bit, 0 in usual files), the number of characters (signed
// 16-bit, 256 in usual files); number x height glyph bytes follow, one byte per
// row, bit 7 the leftmost pixel. The next font's header follows the glyphs.
#pragma once

#include <cstdint>
#include <vector>

namespace tarnell::font {

constexpr int kScreenFontHeader = 6;

struct ScreenFont {
    int64_t pos = 0;      // position of the header
    bool inside = false;  // all 6 header bytes lie inside the bytes read; else the fields are 0
    int height = 0;       // 0 .. 255
    int width = 0;
    int16_t aspect = 0;
    int16_t count = 0;

    int64_t glyphs() const { return pos + kScreenFontHeader; }
    int64_t glyph_bytes() const { return static_cast<int64_t>(count) * height; }
};

// The header at pos among the count bytes read; never reads past them.
ScreenFont ReadScreenFont(const uint8_t* fnt, int count, int64_t pos);

// Byte offset of the area in the image's font block for a font of this height
// (0, 2,048, 5,632), its size (2,048, 3,584, 4,096); false for other heights
// (kFontAreas in image/layout.h).
bool FontAreaFor(int height, int* offset, int* size);

// True when the header describes a font the copy can place: inside the bytes
// read, height 8, 14 or 16, and a number of characters of 0 or more.
bool Copyable(const ScreenFont& f);

// The three rounds of the copy, from the first header at pos: each round looks at
// the header where the previous copyable one ended; a header that is not copyable
// is seen again by the remaining rounds.
std::vector<ScreenFont> CodePageRounds(const uint8_t* fnt, int count, int64_t pos);

// The fonts stored one behind the other from the header at pos, as the file holds
// them: at most maxFonts headers, each followed by its glyphs, whatever its height.
// The walk ends at a header outside the bytes read or with a negative number of
// characters (which cannot describe a font and gives no next position).
std::vector<ScreenFont> StoredFonts(const uint8_t* fnt, int count, int64_t pos, int maxFonts = 3);

}  // namespace tarnell::font
