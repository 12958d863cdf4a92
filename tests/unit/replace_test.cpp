/*
 * Tests the replacement of the 8-, 14- and 16-row fonts inside a video BIOS image with those of a
 * CPI code page. Images and most font files are built in memory, and the image goes through
 * Decoded() first, because the search for the font block depends on bufsize. FindFontBlock locates
 * the block, ReplaceFonts copies up to three fonts in rounds, BlankAlternateTables clears the
 * tables behind the glyphs, and DescribeReplace turns the result into a message. The copy tests
 * keep an image from before the call and compare areas or the whole buffer with it, so a stray
 * write shows as well as a missing one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "font/cpi.h"
#include "font/replace.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::font;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::CpiFont;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::kFontBlock;

namespace {

// An image as a successful decode leaves it: bytes and bufsize.
Image Decoded(const ImageBuilder& b) {
    Image img = b.image();
    // Byte 2 of an option ROM holds its length in blocks of 512 bytes: 64 gives 32768, 31 gives
    // 15872.
    img.bufsize = b.bytes()[2] * 512;
    return img;
}

// Returns a copy, so that EXPECT_EQ compares contents. The caller must keep from + len inside the
// buffer, since nothing is checked here.
std::vector<uint8_t> Area(const Image& img, int from, int len) {
    return std::vector<uint8_t>(img.buff.begin() + from, img.buff.begin() + from + len);
}
// The counterpart of Area() for the font file; glyphs is the offset of the first glyph byte, 6
// behind the font's header.
std::vector<uint8_t> Glyphs(const std::vector<uint8_t>& cpi, int64_t glyphs, int len) {
    return std::vector<uint8_t>(cpi.begin() + glyphs, cpi.begin() + glyphs + len);
}

// Offsets where the two images differ.
std::vector<int> Diff(const Image& a, const Image& b) {
    std::vector<int> d;
    // Runs over the whole buffer and not just up to bufsize, so writes behind the image's end are
    // seen too. The offsets come out in ascending order, which lets callers take front() and
    // back() as the first and last change.
    for (int i = 0; i < kImageBufSize; ++i)
        if (a.buff[i] != b.buff[i]) d.push_back(i);
    return d;
}

// A font file in memory with the offset of its code page's first font header, the two things
// ReplaceFonts needs besides the image.
struct Cpi {
    std::vector<uint8_t> bytes;
    int64_t header;
    int count() const { return static_cast<int>(bytes.size()); }
};
Cpi OneCodePage(std::vector<CpiFont> fonts, size_t pad = 0) {
    CpiBuilder b;
    b.codePage(437, std::move(fonts));
    if (pad) b.padTo(pad);
    return {b.bytes(), b.lastHeader()};
}

}  // namespace

// The four bytes are the first rows of code 1's 8-row glyph, which lies 8 bytes into the block, so
// a match at p gives a block at p - 8. The cases pin the range of p: from 6144 up to and including
// bufsize - 9729.
TEST(FontBlockSearch, Bounds) {
    struct Case {
        const char* what;
        int blocks;
        std::vector<int> smiles;  // where 7E 81 A5 81 is placed
        int expectF;
    };
    // In a 32768-byte image the last accepted match is 23039, giving block 23031; 23040 is already
    // refused. At 15872 bytes the upper bound is 15872 - 9729 = 6143, below the lower one, so no
    // position is left. At 16384 bytes it is 6655 and a match at 6144 counts.
    const Case cases[] = {
        {"none", 64, {}, -1},
        {"below 6144 only", 64, {6143}, -1},
        {"below and above 6144: the one above", 64, {100, 6143, 7000}, 7000 - 8},
        {"first at 6144", 64, {6144, 9000}, 6144 - 8},
        {"at bufsize - 9728", 64, {32768 - 9728}, -1},
        {"at bufsize - 9729", 64, {32768 - 9729}, 32768 - 9729 - 8},
        {"15872-byte image", 31, {6144}, -1},
        {"16384-byte image", 32, {6144}, 6136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b(c.blocks);
        for (int at : c.smiles) b.putBytes(at, {0x7E, 0x81, 0xA5, 0x81});
        EXPECT_EQ(FindFontBlock(Decoded(b)), c.expectF);
    }
}

TEST(FontBlockSearch, StaysInsideTheBufferAndTheImage) {
    // A length byte of 200 claims 102,400 bytes: the search ends inside the 65,536-byte buffer.
    ImageBuilder big(128);
    // Offset 55807 is the last one accepted for a full 65536-byte buffer. Finding it shows that
    // the clipping to the buffer does not cut the range short.
    big.putBytes(65536 - 9729, {0x7E, 0x81, 0xA5, 0x81});
    Image img = Decoded(big);
    img.bufsize = 200 * 512;
    EXPECT_EQ(FindFontBlock(img), 65536 - 9729 - 8);
    // Bytes behind bufsize take no part.
    ImageBuilder small(32);
    Image img2 = Decoded(small);
    // 20000 lies behind this image's 16384 bytes but inside the buffer, so the pattern is written
    // straight into buff.
    std::memcpy(img2.buff.data() + 20000, kSmileRows, 4);
    EXPECT_EQ(FindFontBlock(img2), -1);
    // A negative size must give an empty range, not a wrapped or huge one.
    img2.bufsize = -512;
    EXPECT_EQ(FindFontBlock(img2), -1);
    // The presets carry their block at 0x2000.
    EXPECT_EQ(FindFontBlock(Decoded(ImageBuilder::GeForce2())), kFontBlock);
}

// The target area is chosen by a font's height and not by its place in the file, so both orders
// must end in identical images.
TEST(FontReplace, ThreeFontsInEitherOrderFillTheirAreas) {
    const Cpi up = OneCodePage(CpiBuilder::Fonts({8, 14, 16}));
    const Cpi down = OneCodePage(CpiBuilder::Fonts({16, 14, 8}));
    Image a = Decoded(ImageBuilder::GeForce2(true));
    Image b = a;
    const Image before = a;
    ReplaceResult ra = ReplaceFonts(a, up.bytes.data(), up.count(), up.header);
    ReplaceResult rb = ReplaceFonts(b, down.bytes.data(), down.count(), down.header);
    ASSERT_EQ(ra.font_block, kFontBlock);
    ASSERT_EQ(rb.font_block, kFontBlock);
    EXPECT_TRUE(Diff(a, b).empty());
    // Each area holds the glyphs of its height from the file.
    const int64_t g8 = up.header + 6, g14 = g8 + 2048 + 6, g16 = g14 + 3584 + 6;
    // The areas follow each other without gaps, 256 glyphs each: 8 rows take 2048 bytes from 0, 14
    // rows take 3584 from 2048, 16 rows take 4096 from 5632. Together they are 9728 bytes. In the
    // file a 6-byte header stands before each font's glyphs.
    EXPECT_EQ(Area(a, kFontBlock, 2048), Glyphs(up.bytes, g8, 2048));
    EXPECT_EQ(Area(a, kFontBlock + 2048, 3584), Glyphs(up.bytes, g14, 3584));
    EXPECT_EQ(Area(a, kFontBlock + 5632, 4096), Glyphs(up.bytes, g16, 4096));
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(ra.rounds[r].copied_font);
        EXPECT_EQ(ra.rounds[r].bytes, 256 * ra.rounds[r].font.height);
    }
    // Nothing else changed but the font block and its alternate tables; not the checksum byte.
    for (int off : Diff(before, a)) {
        ASSERT_GE(off, kFontBlock);
        // The tables add 5 * 15 + 1 + 4 * 17 = 144 bytes behind the glyph areas. The 0 that ends
        // the second table is at the bound itself and was 0 before, so it can't appear as a
        // difference.
        ASSERT_LT(off, kFontBlock + 9728 + 5 * 15 + 1 + 4 * 17);
    }
    EXPECT_EQ(a.buff[a.bufsize - 1], before.buff[before.bufsize - 1]);
}

TEST(FontReplace, EveryCodePageOfTheFreeDosFiles) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TARNELL_CPI_DIR))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("EGA", 0) != 0) continue;
        ++files;
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = tarnell::fixtures::ReadBytes(entry.path().string());
        const CpiScan s = ScanCpi(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_EQ(s.check, CpiCheck::Accepted);
        for (const CpiEntry& e : s.entries) {
            SCOPED_TRACE(e.code_page);
            // A new image for each code page, so that glyphs left by the one before can't make a
            // failed copy look right.
            Image img = Decoded(ImageBuilder::GeForce3());
            const ReplaceResult r = ReplaceFonts(img, bytes.data(), static_cast<int>(bytes.size()), e.header);
            ASSERT_EQ(r.font_block, kFontBlock);
            // Stored 16, 14, 8.
            const int64_t g16 = e.header + 6, g14 = g16 + 4096 + 6, g8 = g14 + 3584 + 6;
            EXPECT_EQ(Area(img, kFontBlock, 2048), Glyphs(bytes, g8, 2048));
            EXPECT_EQ(Area(img, kFontBlock + 2048, 3584), Glyphs(bytes, g14, 3584));
            EXPECT_EQ(Area(img, kFontBlock + 5632, 4096), Glyphs(bytes, g16, 4096));
            EXPECT_TRUE(r.tables.recognised);
            // The block is found again only where the code page's code 1 begins as the smiling
            // face does (not so in some code pages, whose code 1 is another character).
            const bool smile = std::equal(kSmileRows, kSmileRows + 4, bytes.begin() + g8 + 8);
            EXPECT_EQ(FindFontBlock(img), smile ? kFontBlock : -1);
        }
    }
    // Without this count an empty or wrong directory would pass, as the loop would check nothing.
    EXPECT_EQ(files, 32);
}

// A font with an unsupported height is not stepped over: later rounds stay at its header. In {8,
// 9, 16} the 16-row font is therefore never reached, although its height would fit.
TEST(FontReplace, AHeightOtherThan8_14_16StopsTheCopy) {
    struct Case {
        std::vector<int> heights;
        std::vector<bool> copied;
    };
    const Case cases[] = {
        {{9, 8, 14}, {false, false, false}},  // a 9-row first font: nothing at all
        {{8, 9, 16}, {true, false, false}},
        {{16, 14, 0}, {true, true, false}},
        {{8, 8, 16}, {true, true, true}},      // a height twice: the later copy wins
    };
    for (const Case& c : cases) {
        // Packs the three heights into one number for the failure message: {8, 9, 16} shows as
        // 80916.
        SCOPED_TRACE(c.heights[0] * 10000 + c.heights[1] * 100 + c.heights[2]);
        std::vector<CpiFont> fonts = CpiBuilder::Fonts(c.heights);
        // Different seeds give fonts of the same height different glyphs; otherwise the {8, 8, 16}
        // case could not tell which copy won.
        for (size_t i = 0; i < fonts.size(); ++i) fonts[i].seed = 40 + static_cast<int>(i);
        const Cpi cpi = OneCodePage(fonts);
        Image img = Decoded(ImageBuilder::GeForce256());
        const Image before = img;
        const ReplaceResult r = ReplaceFonts(img, cpi.bytes.data(), cpi.count(), cpi.header);
        ASSERT_EQ(r.font_block, kFontBlock);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.rounds[i].copied_font, c.copied[i]) << i;
        if (!c.copied[0]) {
            // Every round saw the same header; only the tables changed.
            EXPECT_EQ(r.rounds[1].font.pos, cpi.header);
            EXPECT_EQ(r.rounds[2].font.pos, cpi.header);
            EXPECT_EQ(Area(img, kFontBlock, 9728), Area(before, kFontBlock, 9728));
        }
        if (c.heights == std::vector<int>{8, 8, 16}) {
            // Skips the first font's header and its 2048 glyph bytes, then the second font's
            // header.
            const int64_t second8 = cpi.header + 6 + 2048 + 6;
            EXPECT_EQ(Area(img, kFontBlock, 2048), Glyphs(cpi.bytes, second8, 2048));
            // With 8 rows given twice no 14-row font is in the file, so that area keeps its old
            // glyphs.
            EXPECT_EQ(Area(img, kFontBlock + 2048, 3584), Area(before, kFontBlock + 2048, 3584));
        }
    }
}

TEST(FontReplace, CopiesStayInsideTheirAreasAndTheBytesRead) {
    // One 8-row font with an unusual header; the 14- and 16-row areas must never change.
    // Bytes past the bytes read are 0xEE in the buffer and must never reach the image.
    struct Case {
        const char* what;
        int16_t aspect, count;
        int glyphBytes;     // glyph bytes delivered by the read
        int destFrom;       // first byte of the 8-row area written, -1 for none
        int srcFrom, len;   // which glyph bytes land there
        bool moves;         // the next header is looked for behind the glyphs
    };
    // The aspect field acts as a signed byte offset added to the destination. With 8, the 2048
    // bytes would fill 8 to 2055 and are cut at 2048, leaving 2040. With -16, the first 16 source
    // bytes fall before the area, so copying starts at source byte 16 and 2032 bytes land at 0.
    const Case cases[] = {
        {"usual", 0, 256, 2048, 0, 0, 2048, true},
        {"128 characters", 0, 128, 1024, 0, 0, 1024, true},
        {"300 characters: the area's 256", 0, 300, 2400, 0, 0, 2048, true},
        {"aspect 8: moved one glyph on, cut at the area's end", 8, 256, 2048, 8, 0, 2040, true},
        {"aspect -16: the first two glyphs fall before the area", -16, 256, 2048, 0, 16, 2032, true},
        {"aspect 0x7FFF: nothing lands in the area", 0x7FFF, 256, 2048, -1, 0, 0, true},
        {"aspect -0x8000", -0x8000, 256, 2048, -1, 0, 0, true},
        {"glyphs cut by the end of the read: not copied at all", 0, 256, 1000, -1, 0, 0, true},
        {"glyphs end exactly at the end of the read", 0, 256, 2048, 0, 0, 2048, true},
        {"negative count: cannot describe a font", 0, -1, 2048, -1, 0, 0, false},
        {"count -32768", 0, -32768, 2048, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CpiFont f;
        f.height = 8;
        f.aspect = c.aspect;
        f.count = c.count;
        f.glyphs = c.glyphBytes;
        f.seed = 77;
        const Cpi cpi = OneCodePage({f});
        std::vector<uint8_t> buf = cpi.bytes;
        // Only the buffer grows; the count passed below stays the file's own size. A copy that
        // ignored the count would bring 0xEE into the image.
        buf.resize(kCpiMaxRead, 0xEE);
        Image img = Decoded(ImageBuilder::GeForce2());
        const Image before = img;
        const ReplaceResult r = ReplaceFonts(img, buf.data(), cpi.count(), cpi.header);
        ASSERT_EQ(r.font_block, kFontBlock);
        // The expectation starts from the old area, so bytes outside the written range must keep
        // their former values, such as the first 8 with aspect 8.
        std::vector<uint8_t> expect8 = Area(before, kFontBlock, 2048);
        if (c.destFrom >= 0)
            for (int i = 0; i < c.len; ++i) expect8[c.destFrom + i] = buf[cpi.header + 6 + c.srcFrom + i];
        EXPECT_EQ(Area(img, kFontBlock, 2048), expect8);
        EXPECT_EQ(Area(img, kFontBlock + 2048, 7680), Area(before, kFontBlock + 2048, 7680));
        // The reported number is what landed in the area after clipping, not the font's size in
        // the file: 2048 for 300 characters, whose glyphs take 2400.
        EXPECT_EQ(r.rounds[0].bytes, c.destFrom >= 0 ? c.len : 0);
        for (int off : Diff(before, img)) ASSERT_TRUE(off >= kFontBlock && off < kFontBlock + 9728 + 150) << off;
        // The step to the next header uses the full declared size, whatever was clipped or
        // refused. 300 characters move it by 6 + 2400 = 2406 bytes, and the font cut at 1000 bytes
        // still moves it by 2054. A negative count would step backwards, so there the position
        // stays.
        const int64_t next = c.moves ? cpi.header + 6 + static_cast<int64_t>(c.count) * 8 : cpi.header;
        EXPECT_EQ(r.rounds[1].font.pos, next);
    }
}

TEST(FontReplace, HeadersOutsideTheBytesReadCopyNothing) {
    // The selected entry points behind the bytes read, where stale bytes form a usable header.
    std::vector<uint8_t> buf(kCpiMaxRead, 0);
    const int count = 12000;
    const int pos = 12010;
    buf[pos] = 8;
    // The high byte of the little-endian character count: 0x0100 is 256 characters, a complete
    // 8-row font if the count of bytes read were ignored.
    buf[pos + 5] = 1;
    for (int i = 0; i < 2048; ++i) buf[pos + 6 + i] = 0x55;
    // 12010 lies wholly behind the 12000 bytes read. 11997 starts inside them, but its 6-byte
    // header runs to 12002. The last value exceeds a 32-bit int and would turn negative if it were
    // narrowed before the bounds check.
    for (int64_t h : {static_cast<int64_t>(pos), static_cast<int64_t>(count - 3), static_cast<int64_t>(INT32_MAX) + 6}) {
        SCOPED_TRACE(h);
        Image img = Decoded(ImageBuilder::GeForce2());
        const Image before = img;
        const ReplaceResult r = ReplaceFonts(img, buf.data(), count, h);
        ASSERT_EQ(r.font_block, kFontBlock);
        EXPECT_FALSE(r.rounds[0].copied_font);
        EXPECT_EQ(Area(img, kFontBlock, 9728), Area(before, kFontBlock, 9728));
    }
}

TEST(FontReplace, NoFontBlockLeavesTheImageAsItWas) {
    const Cpi cpi = OneCodePage(CpiBuilder::Fonts({8, 14, 16}));
    for (int blocks : {64, 31}) {
        ImageBuilder b(blocks);
        // 0x1800 is 6144, which puts the pattern at 6152, but an image of 15872 bytes has no
        // position to search.
        if (blocks == 31) b.fontBlock(0x1800);  // a block, but the image is too short to search
        Image img = Decoded(b);
        const Image before = img;
        const ReplaceResult r = ReplaceFonts(img, cpi.bytes.data(), cpi.count(), cpi.header);
        EXPECT_EQ(r.font_block, -1);
        EXPECT_TRUE(Diff(before, img).empty());
    }
}

TEST(AltTables, BlankedOnlyWhenRecognised) {
    // 0x2600 is 9728, the size of the three glyph areas, so q is the first byte behind them, where
    // the 14-row table starts.
    const int F = kFontBlock, q = F + 0x2600;
    struct Case {
        const char* what;
        bool altTables;
        std::vector<std::pair<int, uint8_t>> pokes;
        bool recognised;
    };
    // An entry is a code byte followed by its rows, 15 bytes in the 14-row table. So q is the
    // first code, q + 16 the first row of the second entry and q + 30 the third code. One
    // differing byte is enough to leave all of the tables alone.
    const Case cases[] = {
        {"the usual tables", true, {}, true},
        {"no tables", false, {}, false},
        {"first code differs", true, {{q, 0x1E}}, false},
        {"first row of the second entry not 0", true, {{q + 16, 0x01}}, false},
        {"third code differs", true, {{q + 30, 0x2C}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b = ImageBuilder::GeForce2();
        b.fontBlock(F, c.altTables);
        for (auto [at, v] : c.pokes) b.put8(at, v);
        Image img = Decoded(b);
        const Image before = img;
        const AltTables t = BlankAlternateTables(img, F);
        EXPECT_EQ(t.recognised, c.recognised);
        if (!c.recognised) {
            EXPECT_TRUE(Diff(before, img).empty());
            continue;
        }
        // Five 15-byte entries, their 0, four 17-byte entries, their 0: all 0 now; the byte
        // behind the second table's end is untouched.
        EXPECT_EQ(t.entries14, 5);
        EXPECT_EQ(t.entries16, 4);
        EXPECT_EQ(t.unended, 0);
        // 75 bytes of entries, the 0 behind them and 68 bytes of entries put the second table's
        // closing 0 at q + 144. The loop includes it, while the last changed byte must lie before
        // it.
        const int end = q + 5 * 15 + 1 + 4 * 17;
        for (int i = q; i <= end; ++i) ASSERT_EQ(img.buff[i], 0) << i;
        std::vector<int> d = Diff(before, img);
        ASSERT_FALSE(d.empty());
        EXPECT_GE(d.front(), q);
        EXPECT_LT(d.back(), end);
    }
}

TEST(AltTables, ATableWithoutItsEndLeavesBoth) {
    // A table holds at most 255 entries before its 0 code. Where none comes within that,
    // or before the image's end, neither table is touched.
    const int F = kFontBlock, q = F + 0x2600;
    const int q16 = q + 5 * 15 + 1;  // the usual 16-row table, behind the 14-row table's 0
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> pokes;  // code bytes set
        int unended;                                 // 0: blanked
        int entries14, entries16;
    };
    // Sets the code byte of entries k0 to k1 to v, in a table at from with step bytes per entry.
    // The rows are left as they are, since the end is looked for in the code bytes.
    auto codes = [](int from, int step, int k0, int k1, uint8_t v) {
        std::vector<std::pair<int, uint8_t>> p;
        for (int k = k0; k <= k1; ++k) p.push_back({from + step * k, v});
        return p;
    };
    // The 14-row cases start at entry 3 because the first three entries must stay as they are for
    // the tables to be recognised. Entries 0 to 255 without a 0 code are 256, one too many; with 0
    // to 254 set, the closing 0 at entry 255 is still accepted.
    std::vector<Case> cases = {
        {"14-row table: 256 entries, no 0", codes(q, 15, 3, 255, 0x41), 14, 0, 0},
        {"16-row table: 256 entries, no 0", codes(q16, 17, 0, 255, 0x41), 16, 0, 0},
        {"14-row table: 255 entries, then its 0", codes(q, 15, 3, 254, 0x41), 0, 255, 0},
        {"16-row table: 255 entries, then its 0", codes(q16, 17, 0, 254, 0x41), 0, 5, 255},
    };
    // Past the 14-row table's 255th entry: a 0 code there ends it, and an empty 16-row table.
    cases[2].pokes.push_back({q + 15 * 255, 0});
    // The 16-row table starts right behind the 14-row table's 0. A 0 as its first code makes it a
    // table of no entries, which is valid.
    cases[2].pokes.push_back({q + 15 * 255 + 1, 0});
    cases[3].pokes.push_back({q16 + 17 * 255, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b = ImageBuilder::GeForce2();
        b.fontBlock(F, true);
        for (auto [at, v] : c.pokes) b.put8(at, v);
        Image img = Decoded(b);
        const Image before = img;
        const AltTables t = BlankAlternateTables(img, F);
        // Recognition and a missing end are separate results: the tables are recognised here even
        // when they are left unblanked.
        EXPECT_TRUE(t.recognised);
        EXPECT_EQ(t.unended, c.unended);
        EXPECT_EQ(t.blanked(), c.unended == 0);
        if (c.unended) {
            EXPECT_TRUE(Diff(before, img).empty());
            continue;
        }
        EXPECT_EQ(t.entries14, c.entries14);
        EXPECT_EQ(t.entries16, c.entries16);
        // With 255 and 0 entries, end14 is q + 3825 and end16 is q + 3826. With 5 and 255 they are
        // q + 75 and q + 4411. The byte at end14 was 0 already, so it must not count as changed.
        const int end14 = q + 15 * c.entries14, end16 = end14 + 1 + 17 * c.entries16;
        for (int i = q; i < end16; ++i) ASSERT_EQ(img.buff[i], 0) << i;
        for (int i : Diff(before, img)) ASSERT_TRUE(i >= q && i < end16 && i != end14) << i;
    }
}

TEST(AltTables, TablesThatRunToTheImageEndAreLeft) {
    // The tables run to the image's last byte with no 0 code byte: nothing is touched, the
    // buffer behind bufsize least of all.
    struct Case {
        const char* what;
        int firstTableEntries;  // -1: the first table never ends
        int unended;
    };
    for (const Case& c : {Case{"first table runs out", -1, 14}, Case{"second table runs out", 3, 16}}) {
        SCOPED_TRACE(c.what);
        const int bufsize = 32768;
        // F is 22980, which puts the pattern at 22988, still within the search limit of 23039, and
        // q at 32708.
        const int F = bufsize - 9728 - 60;  // the tables' first 60 bytes end the image
        ImageBuilder b(64);
        b.fontBlock(F, true);
        // The first 45 bytes, three 14-row entries, stay usual so that the tables are recognised.
        // The last 15 become 0x41, which removes any 0 code before the image's end.
        for (int i = F + 0x2600 + 45; i < bufsize; ++i) b.put8(i, 0x41);
        // With 3 entries the first table ends at q + 45. That leaves 14 bytes for the second one,
        // less than a single 17-byte entry, so it is the 16-row table that has no end.
        if (c.firstTableEntries > 0) b.put8(F + 0x2600 + 15 * c.firstTableEntries, 0);
        Image img = Decoded(b);
        for (int i = bufsize; i < kImageBufSize; ++i) img.buff[i] = 0xFF;  // as a load leaves it
        ASSERT_EQ(FindFontBlock(img), F);
        const Image before = img;
        const AltTables t = BlankAlternateTables(img, F);
        EXPECT_TRUE(t.recognised);
        EXPECT_EQ(t.unended, c.unended);
        EXPECT_TRUE(Diff(before, img).empty());
    }
}

TEST(FontReplace, NothingCopiedLeavesTheImageAndSaysWhy) {
    // The tables are blanked only along with a new font: with none copied the image stays.
    struct Case {
        const char* what;
        std::vector<CpiFont> fonts;
        int cut;  // bytes cut from the file's end
        const char* says;
    };
    // The height is supported and the header is complete, but with no characters there is nothing
    // to copy. This reaches a different message than an unsupported height does.
    CpiFont zero;
    zero.height = 8;
    zero.count = 0;
    const Case cases[] = {
        {"a first font of 9 rows", CpiBuilder::Fonts({9, 16, 14, 8}), 0,
         "No font was copied: the code page's first font has 9 rows; only fonts of 8, 14 and 16 rows fit the image. "
         "The image is unchanged."},
        {"a first font of no characters", {zero}, 0,
         "No font was copied: the code page's first font (8 rows) puts no glyph inside the image's 8-row font "
         "(0 characters from code 0). The image is unchanged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cpi cpi = OneCodePage(c.fonts);
        Image img = Decoded(ImageBuilder::GeForce2());
        const Image before = img;
        const ReplaceResult r = ReplaceFonts(img, cpi.bytes.data(), cpi.count() - c.cut, cpi.header);
        ASSERT_EQ(r.font_block, kFontBlock);
        // Compares the whole buffer, so the alternate tables are covered as well as the glyphs.
        EXPECT_TRUE(Diff(before, img).empty());
        const ReplaceReport rep = DescribeReplace(r);
        EXPECT_FALSE(rep.copied);
        EXPECT_EQ(rep.title, "ERROR!");
        EXPECT_EQ(rep.text, c.says);
    }
}

TEST(FontReplace, AFontCutOffIsNotCopiedAndTheReportSaysWhichWere) {
    struct Case {
        const char* what;
        std::vector<int> heights;
        int cut;
        std::vector<int> copied;
        const char* says;
    };
    // The short message stands alone when all three heights were filled, in any order. {8, 8, 16}
    // copies in all three rounds but still lists its heights, because the 14-row area got nothing.
    // A cut of 25 bytes falls inside the last font's 3584 glyph bytes, and that font is then
    // refused as a whole.
    const Case cases[] = {
        {"all three", {8, 14, 16}, 0, {8, 14, 16}, "Font replaced!"},
        {"in another order", {16, 8, 14}, 0, {16, 8, 14}, "Font replaced!"},
        {"the last cut by 25 bytes", {8, 16, 14}, 25, {8, 16},
         "Font replaced!\nCopied: 8 and 16 rows. Not copied: the code page's next font (14 rows) is cut off by the end "
         "of the file."},
        {"a height twice", {8, 8, 16}, 0, {8, 8, 16}, "Font replaced!\nCopied: 8, 8 and 16 rows."},
        {"a 9-row font second", {8, 9, 16}, 0, {8}, "Font replaced!\nCopied: 8 rows. Not copied: the code page's next "
                                                     "font has 9 rows; only fonts of 8, 14 and 16 rows fit the image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cpi cpi = OneCodePage(CpiBuilder::Fonts(c.heights));
        Image img = Decoded(ImageBuilder::GeForce2());
        const Image before = img;
        const int count = cpi.count() - c.cut;
        const ReplaceResult r = ReplaceFonts(img, cpi.bytes.data(), count, cpi.header);
        const ReplaceReport rep = DescribeReplace(r);
        EXPECT_TRUE(rep.copied);
        // The heights are listed in the order of copying, with repeats, not sorted.
        EXPECT_EQ(rep.heights, c.copied);
        EXPECT_EQ(rep.text, c.says);
        // A font not copied leaves its whole area as it was.
        for (int h : {8, 14, 16}) {
            if (std::find(c.copied.begin(), c.copied.end(), h) != c.copied.end()) continue;
            int off = 0, size = 0;
            // The offset is relative to the font block, so kFontBlock is added below. The check
            // stops the test before an unset size of 0 could make the comparison pass on empty
            // areas.
            ASSERT_TRUE(FontAreaFor(h, &off, &size));
            EXPECT_EQ(Area(img, kFontBlock + off, size), Area(before, kFontBlock + off, size)) << h;
        }
    }
}
