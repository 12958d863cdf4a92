#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "font/cpi.h"
#include "font/preview.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell::font;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::CpiFont;

namespace {

// Checks every pixel of the grid against the glyph bytes: cells in `drawn` show glyph
// c (at glyphs + c x height) bit for bit, every other pixel is blank.
void ExpectGrid(const GridBitmap& bm, const uint8_t* glyphs, int height, const std::set<int>& drawn) {
    int64_t expectedPoints = 0;
    for (int c = 0; c < 256; ++c) {
        const int i = c / 16, j = c % 16;
        for (int k = 0; k < height; ++k) {
            for (int n = 0; n < 8; ++n) {
                const bool set = drawn.count(c) && (glyphs[c * height + k] >> n & 1);
                expectedPoints += set;
                if (bm.at(18 * j + 18 - n, 18 * i + k) != set) {
                    ADD_FAILURE() << "code " << c << " row " << k << " bit " << n;
                    return;
                }
            }
        }
    }
    // Nothing outside the glyph positions (for heights up to 18 the cells do not overlap).
    EXPECT_EQ(bm.points(), expectedPoints);
}

std::set<int> Range(int from, int to) {
    std::set<int> s;
    for (int c = from; c < to; ++c) s.insert(c);
    return s;
}

}  // namespace

TEST(Preview, RealCodePage437FirstFontMatchesTheFileBitForBit) {
    std::vector<uint8_t> bytes = tarnell::fixtures::ReadBytes(std::string(TARNELL_CPI_DIR) + "/EGA.CPI");
    const CpiScan s = ScanCpi(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(s.check, CpiCheck::Accepted);
    GridBitmap bm(kGridWidth, GridHeight(16));
    EXPECT_EQ(DrawFontPreview(bytes.data(), static_cast<int>(bytes.size()), s.entries[0].header, bm), 256);
    ExpectGrid(bm, bytes.data() + s.entries[0].header + 6, 16, Range(0, 256));
    // The smiling face of code 1 at its place in cell (0, 1): row 3 is 0x7E, row 4 is 0x81.
    for (int x = 29; x <= 36; ++x) {
        EXPECT_EQ(bm.at(x, 3), x != 29 && x != 36) << x;
        EXPECT_EQ(bm.at(x, 4), x == 29 || x == 36) << x;
    }
}

TEST(Preview, AspectWordAndNumberOfCharactersChooseTheCells) {
    struct Case {
        int16_t aspect, count;
        std::set<int> drawn;
    };
    const std::vector<Case> cases = {
        {0, 256, Range(0, 256)},
        {0, 128, Range(0, 128)},   // rows 8 to 15 of the grid stay blank
        {0, 20, Range(0, 20)},
        {0, 300, Range(0, 256)},
        {3, 256, Range(3, 253)},   // codes below 3 blank; 3 + c reaches 256 at c = 253
        {5, 10, {}},
        {-2, 3, Range(0, 5)},
        {0, 0, {}},
        {0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << "," << c.count);
        CpiFont f;
        f.height = 14;
        f.aspect = c.aspect;
        f.count = c.count;
        f.glyphs = 256 * 14;  // glyph bytes for every code, whatever the header says
        CpiBuilder b;
        b.codePage(437, {f}).padTo(20000);
        GridBitmap bm(kGridWidth, GridHeight(14));
        const int cells = DrawFontPreview(b.bytes().data(), static_cast<int>(b.size()), b.lastHeader(), bm);
        EXPECT_EQ(cells, static_cast<int>(c.drawn.size()));
        ExpectGrid(bm, b.bytes().data() + b.lastHeader() + 6, 14, c.drawn);
    }
}

TEST(Preview, ReadsOnlyTheBytesTheReadDelivered) {
    // The glyph data ends inside glyph 100 of a 16-row font. Past the bytes read the buffer
    // holds 0xFF (what an earlier file might have left): none of it may be drawn.
    CpiBuilder b;
    b.codePage(437, CpiBuilder::Fonts({16}));
    const int64_t h = b.lastHeader();
    const int count = static_cast<int>(h + 6 + 100 * 16 + 7);
    std::vector<uint8_t> buf = b.bytes();
    buf.resize(kCpiMaxRead, 0xFF);
    GridBitmap bm(kGridWidth, GridHeight(16));
    EXPECT_EQ(DrawFontPreview(buf.data(), count, h, bm), 100);
    ExpectGrid(bm, buf.data() + h + 6, 16, Range(0, 100));
}

TEST(Preview, HeaderOutsideTheBytesReadDrawsNothing) {
    std::vector<uint8_t> buf(kCpiMaxRead, 0);
    // A well-formed header and glyphs lie in the buffer, but behind the bytes read.
    const int count = 10000;
    for (int64_t pos : {static_cast<int64_t>(count) - 5, static_cast<int64_t>(count), static_cast<int64_t>(count) + 10,
                        static_cast<int64_t>(0x7FFFFFFF), static_cast<int64_t>(-6)}) {
        SCOPED_TRACE(pos);
        if (pos >= 0 && pos + 6 + 256 * 8 <= kCpiMaxRead) {
            buf[pos] = 8;
            buf[pos + 4] = 0x00;
            buf[pos + 5] = 0x01;
            for (int i = 0; i < 256 * 8; ++i) buf[pos + 6 + i] = 0xFF;
        }
        GridBitmap bm(kGridWidth, GridHeight(8));
        EXPECT_EQ(DrawFontPreview(buf.data(), count, pos, bm), 0);
        EXPECT_EQ(bm.points(), 0);
    }
}

TEST(Preview, GlyphRowsOfAnyHeightAreDrawnTopRowFirst) {
    // A 9-row font is previewed like any other; a font of 0 rows draws no point.
    for (int height : {9, 8, 0}) {
        SCOPED_TRACE(height);
        CpiBuilder b;
        b.codePage(437, CpiBuilder::Fonts({height})).padTo(20000);
        GridBitmap bm(kGridWidth, GridHeight(height));
        DrawFontPreview(b.bytes().data(), static_cast<int>(b.size()), b.lastHeader(), bm);
        ExpectGrid(bm, b.bytes().data() + b.lastHeader() + 6, height, Range(0, 256));
        if (height == 0) {
            EXPECT_EQ(bm.points(), 0);
        }
    }
}

TEST(Preview, PointPositions) {
    // One glyph per case: the byte of row k of code c lands at x = 18j + 18 - n, y = 18i + k.
    struct Case {
        int code, row;
        uint8_t bits;
        std::vector<std::pair<int, int>> points;
    };
    const std::vector<Case> cases = {
        {0, 0, 0x80, {{11, 0}}},
        {0, 0, 0x01, {{18, 0}}},
        {17, 7, 0x81, {{18 + 11, 18 + 7}, {18 + 18, 18 + 7}}},
        {255, 7, 0x40, {{18 * 15 + 12, 18 * 15 + 7}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buf(6 + 256 * 8, 0);
        buf[0] = 8;
        buf[5] = 1;  // 256 characters
        buf[6 + c.code * 8 + c.row] = c.bits;
        GridBitmap bm(kGridWidth, GridHeight(8));
        DrawFontPreview(buf.data(), static_cast<int>(buf.size()), 0, bm);
        EXPECT_EQ(bm.points(), static_cast<int64_t>(c.points.size()));
        for (auto [x, y] : c.points) EXPECT_TRUE(bm.at(x, y)) << x << "," << y;
    }
}
