// The boot screen: lines one per text row from the top left, each byte as its glyph.
#include <gtest/gtest.h>

#include <vector>

#include "font/boot_screen.h"

using namespace tarnell::font;

namespace {

// Glyphs whose rows say which code and row they are: row k of code c is c ^ (k * 37).
std::vector<uint8_t> Glyphs(int height) {
    std::vector<uint8_t> g(static_cast<size_t>(256) * height);
    for (int c = 0; c < 256; ++c)
        for (int k = 0; k < height; ++k) g[static_cast<size_t>(c * height + k)] = static_cast<uint8_t>(c ^ (k * 37));
    return g;
}

}  // namespace

TEST(BootScreen, EachByteIsItsGlyphAtItsCell) {
    for (int h : {14, 16}) {
        SCOPED_TRACE(h);
        const std::vector<uint8_t> g = Glyphs(h);
        std::vector<std::string> lines;
        for (int r = 0; r < 30; ++r) {
            std::string l;
            for (int c = 0; c < 90; ++c) l += static_cast<char>(1 + (r * 90 + c) % 255);
            lines.push_back(l);
        }
        lines[3] = "";  // an empty line keeps its row
        GridBitmap bm(BootScreenWidth(), BootScreenHeight(h));
        EXPECT_EQ(DrawBootScreen(lines, g.data(), h, bm), 24 * 80);  // 25 rows, one empty; 80 columns
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x) {
                const size_t row = static_cast<size_t>(y / h), col = static_cast<size_t>(x / 8);
                bool want = false;
                if (col < lines[row].size()) {
                    const uint8_t code = static_cast<uint8_t>(lines[row][col]);
                    want = (g[static_cast<size_t>(code * h + y % h)] >> (7 - x % 8)) & 1;
                }
                ASSERT_EQ(bm.at(x, y), want) << x << "," << y;
            }
    }
}

TEST(BootScreen, ALineEndsAtItsZeroByteAndNoFontDrawsNothing) {
    const std::vector<uint8_t> g = Glyphs(16);
    GridBitmap bm(BootScreenWidth(), BootScreenHeight(16));
    EXPECT_EQ(DrawBootScreen({std::string("AB\0CD", 5)}, g.data(), 16, bm), 2);
    EXPECT_FALSE(bm.at(2 * 8 + 1, 0) || bm.at(3 * 8 + 1, 0));
    GridBitmap none(BootScreenWidth(), BootScreenHeight(16));
    EXPECT_EQ(DrawBootScreen({"AB"}, nullptr, 16, none), 0);
    EXPECT_EQ(none.points(), 0);
}
