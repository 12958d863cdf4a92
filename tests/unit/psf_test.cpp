/*
 * Follows console fonts from bytes into a ROM image and back out. ReadPsf turns PSF1 or PSF2 data,
 * plain or gzipped, into a PsfFont; GlyphsForCodePage picks a glyph for each of 256 codes;
 * ReplaceFromConsoleFonts copies those glyphs into the image's 8, 14 and 16-row areas. The export
 * tests go the other way and read their own output again. Inputs mostly come from builders, whose
 * bytes serve as the expected values, while the last test needs fonts installed on the system.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font/codepage.h"
#include "font/console.h"
#include "font/cpi.h"
#include "font/export.h"
#include "font/psf.h"
#include "font/replace.h"
#include "image/cp437.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"

using namespace tarnell;
using namespace tarnell::font;
using tarnell::fixtures::Gzip;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::kFontBlock;
using tarnell::fixtures::PsfBuilder;

namespace {

PsfRead Read(const std::vector<uint8_t>& b) { return ReadPsf(b.data(), b.size()); }

// Takes the used size from byte 2 of the image, where an option ROM states its length in units of
// 512 bytes: 64 there gives 32,768.
Image Decoded(const ImageBuilder& b) {
    Image img = b.image();
    img.bufsize = b.bytes()[2] * 512;
    return img;
}

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

// Overwrites four bytes in little-endian order without growing the vector, so at + 4 must not
// exceed its size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Throws where the lookup gives null, so callers can use the reference directly and a missing
// table shows up as a failed test with its number.
const CodePageChars& Cp(int n) {
    const CodePageChars* c = CodePageCharacters(n);
    if (!c) throw std::runtime_error("the program carries no table of code page " + std::to_string(n));
    return *c;
}

}  // namespace

TEST(PsfReader, BothVersionsPlainAndCompressed) {
    struct Case {
        int version, height, count, width;
        bool table, gzip;
    };
    // The 16-pixel-wide case has two bytes per row, 32 x 2 = 64 per glyph, so a reader that
    // assumed one byte per row would fail on it.
    const Case cases[] = {
        {1, 16, 256, 8, true, false}, {1, 8, 512, 8, true, true},   {1, 14, 256, 8, false, false},
        {2, 16, 256, 8, true, true},  {2, 14, 300, 8, false, true}, {2, 32, 256, 16, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("PSF" + std::to_string(c.version) + " h" + std::to_string(c.height) + " n" +
                     std::to_string(c.count) + (c.gzip ? " gz" : ""));
        PsfBuilder b(c.version, c.height, c.count, c.width, 3);
        if (!c.table) b.noTable();
        const PsfRead r = Read(c.gzip ? b.gzip() : b.bytes());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.font.version, c.version);
        EXPECT_EQ(r.font.gzipped, c.gzip);
        EXPECT_EQ(r.font.height, c.height);
        EXPECT_EQ(r.font.width, c.width);
        EXPECT_EQ(r.font.glyph_count, c.count);
        EXPECT_EQ(r.font.has_table, c.table);
        EXPECT_EQ(r.font.bytes_per_glyph, b.bytesPerGlyph());
        // The last glyph is included because an error in the glyph size grows with the index and
        // shows most clearly there.
        for (int g : {0, 1, 0x41, c.count - 1})
            EXPECT_EQ(Bytes(r.font.glyph(g), b.bytesPerGlyph()), Bytes(b.glyph(g), b.bytesPerGlyph())) << g;
        if (c.table) {
            ASSERT_EQ(r.font.chars.size(), static_cast<size_t>(c.count));
            // Glyph 0 has an entry that lists nothing, yet it still takes a place in chars;
            // otherwise the entries after it would shift down by one.
            EXPECT_TRUE(r.font.chars[0].empty());
            EXPECT_EQ(r.font.chars[1], std::vector<char32_t>{0x263A});
            EXPECT_EQ(r.font.chars[0xE0], std::vector<char32_t>{0x03B1});
        } else {
            EXPECT_TRUE(r.font.chars.empty());
        }
    }
}

TEST(PsfReader, SequencesAreSkippedSingleCharactersKept) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        PsfBuilder b(version, 16);
        b.chars(0x41, {'A', 0x0410});
        // A sequence stands for a combination, here A with an accent, and must not add its parts
        // to the characters that glyph 0x41 shows by itself.
        b.sequence(0x41, {'A', 0x0301});
        b.sequence(0x41, {0x0410, 0x0300});
        b.sequence(0x42, {'B', 0x0308});
        const PsfRead r = Read(b.bytes());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.font.chars[0x41], (std::vector<char32_t>{'A', 0x0410}));
        EXPECT_EQ(r.font.chars[0x42], std::vector<char32_t>{'B'});
        EXPECT_EQ(r.font.chars[0x43], std::vector<char32_t>{'C'});  // the entry after a sequence is its own
        // Three sequences were put in, two at glyph 0x41 and one at 0x42. The expected 2 agrees
        // with the number of glyphs that have any, not with the number of sequences.
        EXPECT_EQ(r.font.sequences, 2);
    }
}

TEST(PsfReader, RefusesWhatPointsPastTheBytesRead) {
    const std::vector<uint8_t> psf1 = PsfBuilder(1, 16).bytes();
    const std::vector<uint8_t> psf2 = PsfBuilder(2, 16).bytes();
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    // Takes its vector by value, so the well-formed fonts above stay intact and each case differs
    // from them in just the field it changes.
    auto poke = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        Put32(b, at, v);
        return b;
    };
    std::vector<uint8_t> badUtf8 = psf2;
    // The table begins at 32 + 256 x 16 = 4,128. Glyph 0's entry is only its end mark, so U+263A
    // of glyph 1 takes table offsets 1 to 3 as E2 98 BA; offset 2 is replaced, and E2 C3 is not
    // valid UTF-8.
    badUtf8[32 + 256 * 16 + 2] = 0xC3;  // glyph 1's entry: a lead byte followed by 0xFF
    // 5,242,880 zero bytes lie above the 4,194,304 limit but compress to very little, so the limit
    // has to act on the unpacked size.
    std::vector<uint8_t> zeros(5 << 20, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // Cuts are placed right at the boundaries: 4 + 255 x 16 = 4,084 bytes lack just the last PSF1
    // glyph, and 4 + 256 x 16 = 4,100 hold all glyphs but no table. The 0-row case writes 36 04 00
    // 00 over the whole PSF1 header, which leaves the magic intact and sets mode and height to 0.
    const Case cases[] = {
        {"empty", {}, "neither the PSF1"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "neither the PSF1"},
        {"PSF1 header cut", cut(psf1, 3), "PSF1 header is cut short"},
        {"PSF1 glyphs cut", cut(psf1, 4 + 255 * 16), "glyphs run past the end"},
        {"PSF1 table cut", cut(psf1, psf1.size() - 1), "ends inside the entry of glyph 255"},
        {"PSF1 table missing", cut(psf1, 4 + 256 * 16), "ends inside the entry of glyph 0"},
        {"PSF1 of 0 rows", poke(cut(psf1, 4), 0, 0x00000436), "0 rows"},
        {"PSF2 header cut", cut(psf2, 31), "PSF2 header is cut short"},
        {"PSF2 header size past end", poke(psf2, 8, 0x7FFFFFFF), "header size 2147483647"},
        {"PSF2 header size below 32", poke(psf2, 8, 16), "header size 16"},
        {"PSF2 count past end", poke(psf2, 16, 0x00010000), "glyphs run past the end"},
        {"PSF2 count huge", poke(psf2, 16, 0xFFFFFFFF), "4294967295 glyphs"},
        {"PSF2 bytes per glyph wrong", poke(psf2, 20, 15), "15 bytes per glyph"},
        {"PSF2 width 0", poke(psf2, 28, 0), "0 x 16 pixels"},
        {"PSF2 table cut", cut(psf2, psf2.size() - 1), "ends inside the entry of glyph 255"},
        {"PSF2 bad UTF-8", badUtf8, "no UTF-8 character in the entry of glyph 1"},
        {"gzip damaged", cut(PsfBuilder(2, 16).gzip(), 40), "ends before its end"},
        {"gzip garbage behind", [] { auto g = PsfBuilder(2, 8).gzip(); g.push_back(0); return g; }(), "followed by 1 more"},
        {"gzip bomb", Gzip(zeros), "unpacks to more than 4194304 bytes"},
        {"gzip twice", Gzip(PsfBuilder(2, 8).gzip()), "compressed twice"},
        {"gzip of a truncated font", Gzip(cut(psf2, 100)), "glyphs run past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PsfRead r = Read(c.bytes);
        EXPECT_FALSE(r.ok);
        // The text is compared as well as the refusal, so a case that is turned down for some
        // other reason than its own still fails.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    std::vector<uint8_t> damaged = PsfBuilder(2, 16).gzip();
    damaged[damaged.size() / 2] ^= 0xFF;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    // Only the refusal is checked here, because flipped bits in the middle of compressed data can
    // be noticed at different points and so give different messages.
    EXPECT_FALSE(Read(damaged).ok);
}

TEST(PsfReader, GunzipEndsExactlyAtItsLimit) {
    std::vector<uint8_t> data(70000);
    // Adding i >> 9 changes the pattern from one 512-byte block to the next, so a block that is
    // lost or repeated would not go unnoticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const std::vector<uint8_t> gz = Gzip(data);
    std::vector<uint8_t> out;
    std::string why;
    ASSERT_TRUE(Gunzip(gz.data(), gz.size(), data.size(), &out, &why)) << why;
    EXPECT_EQ(out, data);
    // The same data with a limit one byte lower must fail. The output still holds 70,000 bytes
    // from the call before, so the check after this one proves that a failure empties it.
    EXPECT_FALSE(Gunzip(gz.data(), gz.size(), data.size() - 1, &out, &why));
    EXPECT_TRUE(out.empty());
}

TEST(CodePages, IbmGraphicsForControlCodesAndIconvForTheRest) {
    ASSERT_FALSE(ConsoleCodePages().empty());
    for (int cp : ConsoleCodePages()) {
        SCOPED_TRACE(cp);
        const CodePageChars& c = Cp(cp);
        // Codes 1 to 0x1F have the same IBM pictures on each console code page, for example the
        // smiling face at 1, where a plain character conversion would give control characters.
        for (int code = 1; code < 0x20; ++code) EXPECT_EQ(c.ch[code], Cp437ToUnicode(static_cast<uint8_t>(code)));
        EXPECT_EQ(c.ch[0x7F], 0x2302u);
        EXPECT_EQ(c.ch['A'], U'A');
    }
    EXPECT_EQ(Cp(866).ch[0x80], 0x0410u);  // А
    EXPECT_EQ(Cp(866).ch[0xF0], 0x0401u);  // Ё
    EXPECT_EQ(Cp(850).ch[0x82], 0x00E9u);  // é
    EXPECT_EQ(Cp(850).ch[0xD5], 0x0131u);  // ı
    EXPECT_EQ(Cp(858).ch[0xD5], 0x20ACu);  // €
    EXPECT_EQ(Cp(437).ch[0x01], 0x263Au);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(Cp(437).ch[code], Cp437ToUnicode(static_cast<uint8_t>(code))) << code;
    EXPECT_EQ(CodePageCharacters(12345), nullptr);
}

TEST(CodePages, LabelsNameKnownPagesOnly) {
    EXPECT_EQ(CodePageLabel(866), "866 \u2014 Cyrillic Russian");
    EXPECT_EQ(CodePageLabel(850), "850 \u2014 Multilingual Latin I");
    // A page without a known name is labelled with its bare number, with no dash behind it.
    EXPECT_EQ(CodePageLabel(30033), "30033");
    EXPECT_EQ(CodePageLabel(12345), "12345");
    for (int cp : ConsoleCodePages()) EXPECT_NE(CodePageName(cp), nullptr) << cp;
    EXPECT_EQ(CoverageLabel({850, 256}), "850 \u2014 Multilingual Latin I, 256 of 256");
}

TEST(ConsoleMapping, FirstGlyphListingTheCharacterWins) {
    PsfBuilder b(2, 16, 512);
    // Glyphs 256.. list Cyrillic; glyph 300 and glyph 301 both list А: the first wins.
    b.chars(300, {0x0410}).chars(301, {0x0410, 0x0411}).chars(0x41, {'A'});
    const PsfFont f = Read(b.bytes()).font;
    // The result has one entry per code: the index of the glyph to use, or -1 where no glyph lists
    // the code's character.
    const std::array<int, 256> g = GlyphsForCodePage(f, Cp(866));
    EXPECT_EQ(g[0x80], 300);
    // Code 0x81 is U+0411. Glyph 301 loses U+0410 to glyph 300 but still supplies this one, so
    // losing one character does not rule out a glyph's others.
    EXPECT_EQ(g[0x81], 301);
    EXPECT_EQ(g[0x82], -1);      // В: no glyph lists it
    EXPECT_EQ(g['A'], 0x41);
    EXPECT_EQ(g[0x01], 1);       // ☺ at glyph 1
    EXPECT_EQ(g[0x00], -1);      // code 0's character U+0000: no glyph lists it
    // Without a table code n is glyph n, whatever the code page.
    const PsfFont plain = Read(PsfBuilder(1, 8).noTable().bytes()).font;
    for (int cp : {437, 866}) {
        const std::array<int, 256> p = GlyphsForCodePage(plain, Cp(cp));
        for (int c = 0; c < 256; ++c) EXPECT_EQ(p[c], c);
        // All 256 count here, code 0 too, because without a table no character has to be found. A
        // font with a table and no glyph for U+0000 reaches 255 at best.
        EXPECT_EQ(Coverage(plain, Cp(cp)), 256);
    }
}

// The mapping by a plain walk: for each code, the first glyph whose entry lists its character.
std::array<int, 256> FirstListing(const PsfFont& f, const CodePageChars& cp) {
    std::array<int, 256> g;
    g.fill(-1);
    // The inner walk stops as soon as g[code] is set, so the lowest glyph index wins. A code the
    // page does not define keeps its -1.
    for (int code = 0; code < 256; ++code)
        for (size_t i = 0; cp.has[code] && g[code] < 0 && i < f.chars.size(); ++i)
            if (std::find(f.chars.begin(i), f.chars.end(i), cp.ch[code]) != f.chars.end(i)) g[code] = static_cast<int>(i);
    return g;
}

TEST(ConsoleMapping, EveryCodePageMapsAsAPlainWalkDoes) {
    // 512 glyphs listing characters of all code pages in a scrambled order, several per glyph, some
    // listed by two glyphs, some beyond the Basic Multilingual Plane or no code page's.
    std::vector<char32_t> pool;
    // Characters shared by several pages enter the pool once for each page, which makes it likely
    // that they are drawn repeatedly and listed by more than one glyph.
    for (int page : KnownCodePages())
        for (int code = 0; code < 256; ++code)
            if (CodePageCharacters(page)->has[code]) pool.push_back(CodePageCharacters(page)->ch[code]);
    pool.insert(pool.end(), {0x1F600, 0x10FFFF, 0xFFFD, 0xE041, 0x0000});
    PsfBuilder b(2, 16, 512);
    uint32_t seed = 12345;
    // The fixed seed gives the same font on each run, so a failure can be repeated. The shift
    // drops the low bits, which in a generator of this kind repeat after short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int glyph = 0; glyph < 512; ++glyph) {
        std::vector<char32_t> list;
        // Draws 0 to 4 characters per glyph, so empty entries occur among the filled ones.
        for (uint32_t k = next() % 5; k > 0; --k) list.push_back(pool[next() % pool.size()]);
        b.chars(glyph, list);
    }
    const PsfFont f = Read(b.bytes()).font;
    ASSERT_TRUE(f.has_table);
    for (int page : KnownCodePages()) {
        const CodePageChars& cp = *CodePageCharacters(page);
        const std::array<int, 256> want = FirstListing(f, cp);
        EXPECT_EQ(GlyphsForCodePage(f, cp), want) << page;
        // Asked again (the kept index of a console code page), the same.
        EXPECT_EQ(GlyphsForCodePage(f, cp), want) << page;
        EXPECT_EQ(Coverage(f, cp), std::count_if(want.begin(), want.end(), [](int i) { return i >= 0; })) << page;
    }
    // A table that is none of the kept ones (here a copy with a character beyond the plane) maps by itself.
    CodePageChars odd = *CodePageCharacters(437);
    // U+1F600 is also in the pool above, so this code may well find a glyph. Only the copy is
    // changed; the program's own table of 437 stays as it is for other tests.
    odd.ch[0x41] = 0x1F600;
    EXPECT_EQ(GlyphsForCodePage(f, odd), FirstListing(f, odd));
}

TEST(ConsoleMapping, CoverageBestFirst) {
    // A font of code page 437's characters covers 255 codes of 437 (not code 0) and fewer of the others.
    const PsfFont f = Read(PsfBuilder(1, 16).bytes()).font;
    const std::vector<CodePageCoverage> v = CoverageByCodePage(f);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.front().code_page, 437);
    EXPECT_EQ(v.front().covered, 255);
    // Equal counts may stand next to each other: the order is by falling coverage, and nothing is
    // asked about ties.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i - 1].covered, v[i].covered);
    for (const CodePageCoverage& c : v) EXPECT_EQ(c.covered, Coverage(f, Cp(c.code_page)));
    // 866 shares ASCII, the graphics and the box drawing characters with 437, but not the letters.
    const int cyr = Coverage(f, Cp(866));
    EXPECT_GT(cyr, 128);
    EXPECT_LT(cyr, 255);
}

TEST(ConsoleFamily, ReplacesTheHeightsGivenAndKeepsTheImageGlyphsForMissingCharacters) {
    const ImageBuilder ib = ImageBuilder::GeForce2();
    const Image before = Decoded(ib);
    PsfBuilder b16(1, 16, 256, 8, 5), b8(2, 8, 256, 8, 7);
    // Glyph 0x41 now lists nothing, so code 0x41 has to fall back to the image's own A. Glyph 0x80
    // takes on U+0410, which code page 866 has at 0x80.
    b16.chars(0x41, {}).chars(0x80, {0x0410});  // no glyph for A; glyph 0x80 is А
    const PsfFont f16 = Read(b16.bytes()).font, f8 = Read(b8.gzip()).font;
    Image img = before;
    const FamilyResult r = ReplaceFromConsoleFonts(img, {&f16, &f8}, Cp(866));
    ASSERT_EQ(r.font_block, kFontBlock);
    // The slots stand for 8, 14 and 16 rows in that order, whatever the order of the fonts passed
    // in; here the 16-row font comes first.
    EXPECT_EQ(r.replaced, (std::array<bool, 3>{true, false, true}));
    // The areas follow one another in the font block: 8 rows at 0 (256 x 8 = 0x800 bytes), 14 rows
    // at 0x800 (0xE00 bytes) and 16 rows at 0x1600 (0x1000 bytes), ending at 0x2600.
    const uint8_t* area16 = img.buff.data() + kFontBlock + 0x1600;
    const uint8_t* old16 = before.buff.data() + kFontBlock + 0x1600;
    EXPECT_EQ(Bytes(area16 + 0x80 * 16, 16), Bytes(b16.glyph(0x80), 16));  // А from the font
    EXPECT_EQ(Bytes(area16 + 0x41 * 16, 16), Bytes(old16 + 0x41 * 16, 16));  // A kept
    EXPECT_EQ(Bytes(area16 + 0x42 * 16, 16), Bytes(b16.glyph(0x42), 16));
    EXPECT_EQ(Bytes(area16, 16), Bytes(old16, 16));  // code 0 kept
    // Kept glyphs are the codes the font does not cover, code 0 among them. The 14-row slot below
    // stays at 0 because no font was given for it.
    EXPECT_EQ(r.kept[2], 256 - Coverage(f16, Cp(866)));
    EXPECT_EQ(r.kept[0], 256 - Coverage(f8, Cp(866)));
    EXPECT_EQ(r.kept[1], 0);
    EXPECT_EQ(r.kept_total(), r.kept[0] + r.kept[2]);
    // The 14-row font is the image's own; the alternate tables are blanked for the 16-row font.
    EXPECT_EQ(Bytes(img.buff.data() + kFontBlock + 0x800, 0xE00), Bytes(before.buff.data() + kFontBlock + 0x800, 0xE00));
    EXPECT_TRUE(r.tables.recognised);
    // The tables behind the fonts take 5 x 15 + 1 + 4 x 17 = 144 bytes from 0x2600: records of a
    // code byte and its rows, with an end byte between the two tables. The loop further down
    // allows changes only up to there.
    EXPECT_EQ(r.tables.entries14, 5);
    // A code byte of 0 ends the table, so a first byte of 0 leaves it without entries.
    EXPECT_EQ(img.buff[kFontBlock + 0x2600], 0);
    // Nothing outside the three font areas and the tables changed.
    for (int i = 0; i < kImageBufSize; ++i)
        if (i < kFontBlock || i >= kFontBlock + 0x2600 + 5 * 15 + 1 + 4 * 17)
            ASSERT_EQ(img.buff[i], before.buff[i]) << i;

    // Only the 8-row font: the alternate tables stay.
    Image only8 = before;
    const FamilyResult r8 = ReplaceFromConsoleFonts(only8, {&f8}, Cp(437));
    EXPECT_EQ(r8.replaced, (std::array<bool, 3>{true, false, false}));
    // These are the same tables the call above recognised; false here goes with their being left
    // alone when only the 8-row font is replaced.
    EXPECT_FALSE(r8.tables.recognised);
    EXPECT_EQ(Bytes(only8.buff.data() + kFontBlock + 0x2600, 200), Bytes(before.buff.data() + kFontBlock + 0x2600, 200));
    EXPECT_EQ(Bytes(only8.buff.data() + kFontBlock + 8 * 'A', 8), Bytes(b8.glyph('A'), 8));

    // An image without a font block is left as it was.
    Image none = Decoded(ImageBuilder(64));
    const Image noneBefore = none;
    // Without a font block the result is -1, and the buffer comparison after it shows that nothing
    // was written before the call gave up.
    EXPECT_EQ(ReplaceFromConsoleFonts(none, {&f16}, Cp(437)).font_block, -1);
    EXPECT_EQ(none.buff, noneBefore.buff);
}

TEST(ConsoleFamily, OtherSizesAreRefusedNamingTheirSize) {
    // An empty string means the font can be used. Width and height both count: 9 x 16 fails by its
    // width alone, 8 x 12 by its rows alone.
    EXPECT_EQ(FamilyFontProblem(Read(PsfBuilder(2, 16).bytes()).font), "");
    EXPECT_EQ(FamilyFontProblem(Read(PsfBuilder(2, 16, 256, 9).bytes()).font),
              "a font of 9 x 16 pixels; the image holds fonts 8 pixels wide of 8, 14 or 16 rows");
    EXPECT_NE(FamilyFontProblem(Read(PsfBuilder(1, 12).bytes()).font).find("8 x 12 pixels"), std::string::npos);
    EXPECT_NE(FamilyFontProblem(Read(PsfBuilder(2, 32, 256, 16).bytes()).font).find("16 x 32 pixels"), std::string::npos);
}

TEST(ConsoleFamily, SiblingsOfTheSameNameInTheSameFolder) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test processes running at the same time out of each
    // other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tarnell-siblings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* n : {"Lat15-VGA16.psf.gz", "Lat15-VGA8.psf.gz", "Lat15-VGA28x16.psf.gz", "Lat15-VGA14.psf",
                          "Uni2-VGA14.psf.gz", "Lat2-Fixed16.psfu", "Lat2-Fixed8.psfu", "Plain.psf"})
        std::ofstream(dir / n) << "x";
    fs::create_directories(dir / "Lat2-Fixed14.psfu");  // a folder is no sibling
    // Returns bare names in the order SiblingFonts gives them, so the comparisons below do not
    // depend on the temporary folder.
    auto sibs = [&](const char* n) {
        std::vector<std::string> names;
        for (const std::string& s : SiblingFonts((dir / n).string())) names.push_back(fs::path(s).filename().string());
        return names;
    };
    // The name before the size and the whole extension must agree. VGA28x16 is not taken for a
    // 16-row sibling, and VGA14 is left out because it ends in .psf, not .psf.gz.
    EXPECT_EQ(sibs("Lat15-VGA16.psf.gz"), std::vector<std::string>{"Lat15-VGA8.psf.gz"});
    EXPECT_EQ(sibs("Lat15-VGA8.psf.gz"), std::vector<std::string>{"Lat15-VGA16.psf.gz"});
    EXPECT_EQ(sibs("Lat15-VGA14.psf"), std::vector<std::string>{});  // siblings share the extension
    EXPECT_EQ(sibs("Lat2-Fixed16.psfu"), std::vector<std::string>{"Lat2-Fixed8.psfu"});
    EXPECT_TRUE(sibs("Lat15-VGA28x16.psf.gz").empty());
    EXPECT_TRUE(sibs("Plain.psf").empty());
    EXPECT_TRUE(sibs("Uni2-VGA14.psf.gz").empty());
    fs::remove_all(dir);
}

TEST(FontExport, CpiRoundTripGivesTheSameFontBytes) {
    const Image src = Decoded(ImageBuilder::GeForce2());
    const int F = FindFontBlock(src);
    ASSERT_GE(F, 0);
    const std::vector<uint8_t> cpi = BuildCpiFile(src.buff.data() + F, 850);
    const CpiScan scan = ScanCpi(cpi.data(), static_cast<int>(cpi.size()));
    ASSERT_EQ(scan.check, CpiCheck::Accepted);
    ASSERT_EQ(scan.entries.size(), 1u);
    EXPECT_EQ(scan.entries[0].code_page, 850);
    // Into another image with other fonts: the same 9,728 bytes.
    ImageBuilder other = ImageBuilder::GeForce2();
    // Bytes 0 to 15 of the block stay as they were, and ReplaceFonts is still expected to find it
    // at kFontBlock. The rest gets a different pattern.
    for (int i = 16; i < 0x2600; ++i) other.put8(kFontBlock + i, static_cast<uint8_t>(i * 13));
    Image dst = Decoded(other);
    // Makes sure the two blocks differ before the replacement; if they were equal already, the
    // comparison after it would prove nothing.
    ASSERT_NE(Bytes(dst.buff.data() + kFontBlock, 0x2600), Bytes(src.buff.data() + F, 0x2600));
    const ReplaceResult r = ReplaceFonts(dst, cpi.data(), static_cast<int>(cpi.size()), scan.entries[0].header);
    ASSERT_EQ(r.font_block, kFontBlock);
    EXPECT_EQ(Bytes(dst.buff.data() + kFontBlock, 0x2600), Bytes(src.buff.data() + F, 0x2600));
    // The entry chain and counts as DOS's files have them.
    EXPECT_EQ(cpi[0x17] | (cpi[0x18] << 8), 1);
    // The offset of the next entry is put together from four little-endian bytes. With a single
    // code page it points just past the last byte, to the end of the data.
    const uint32_t next = cpi[0x19 + 2] | (cpi[0x19 + 3] << 8) | (cpi[0x19 + 4] << 16) | (cpi[0x19 + 5] << 24);
    EXPECT_EQ(next, cpi.size());
    // 25 bytes up to the first entry, 28 for the entry header, 6 for the font data header, 6 for
    // each of three fonts and 9,728 of glyphs: 9,805 in all.
    EXPECT_EQ(cpi.size(), 0x19 + 28 + 6 + 3 * 6 + 0x2600u);
}

TEST(FontExport, Psf2ReadsBackWithTheCodePagesCharacters) {
    const Image src = Decoded(ImageBuilder::GeForce2());
    const uint8_t* f16 = ImageFont(src, 16);
    ASSERT_NE(f16, nullptr);
    EXPECT_EQ(ImageFont(src, 12), nullptr);
    const std::vector<uint8_t> psf = BuildPsf2(f16, 16, Cp(866));
    const PsfRead r = Read(psf);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.font.version, 2);
    EXPECT_EQ(r.font.height, 16);
    EXPECT_EQ(r.font.glyph_count, 256);
    EXPECT_EQ(r.font.glyphs, Bytes(f16, 4096));
    EXPECT_EQ(r.font.chars[0x80], std::vector<char32_t>{0x0410});
    EXPECT_TRUE(r.font.chars[0].empty());
    EXPECT_EQ(Coverage(r.font, Cp(866)), 255);
    // Mapped back to 866 into the image it came from: nothing changes.
    Image again = src;
    // Code 0 has no character in the table and keeps the image's glyph; the other 255 codes
    // receive the glyph they were exported from. Both ways the bytes stay the same.
    ReplaceFromConsoleFonts(again, {&r.font}, Cp(866));
    EXPECT_EQ(Bytes(again.buff.data() + kFontBlock + 0x1600, 4096), Bytes(f16, 4096));
}

// Debian's console fonts (console-setup-linux, which scripts/setup installs).
TEST(RealConsoleFonts, Lat15VgaFamilyFor850MatchesTheFontsOwnBitmaps) {
    const std::string dir = "/usr/share/consolefonts/";
    for (const char* n : {"Lat15-VGA8.psf.gz", "Lat15-VGA14.psf.gz", "Lat15-VGA16.psf.gz"})
        ASSERT_TRUE(std::filesystem::exists(dir + n)) << dir << n << " is missing: scripts/setup installs console-setup-linux";
    const std::string chosen = dir + "Lat15-VGA16.psf.gz";
    std::vector<std::string> files = {chosen};
    for (const std::string& s : SiblingFonts(chosen)) files.push_back(s);
    ASSERT_EQ(files.size(), 3u);
    std::vector<PsfFont> fonts;
    for (const std::string& p : files) {
        PsfRead r = ReadPsfFile(p);
        ASSERT_TRUE(r.ok) << p << ": " << r.error;
        EXPECT_TRUE(r.font.gzipped);
        EXPECT_TRUE(r.font.has_table);
        fonts.push_back(std::move(r.font));
    }
    const Image before = Decoded(ImageBuilder::GeForce2());
    Image img = before;
    const CodePageChars& cp = Cp(850);
    // The pointers are taken only now, after the last push_back, because a growing vector moves
    // its elements and would leave earlier pointers dangling.
    const FamilyResult res = ReplaceFromConsoleFonts(img, {&fonts[0], &fonts[1], &fonts[2]}, cp);
    ASSERT_EQ(res.font_block, kFontBlock);
    EXPECT_EQ(res.replaced, (std::array<bool, 3>{true, true, true}));
    // The fonts are told apart by their height, so the order in which the siblings were found does
    // not matter.
    for (const PsfFont& f : fonts) {
        SCOPED_TRACE(f.height);
        int off = 0, size = 0;
        ASSERT_TRUE(FontAreaFor(f.height, &off, &size));
        int fromFont = 0;
        for (int code = 0; code < 256; ++code) {
            // The glyph looked up here by a walk over the font's own table.
            int glyph = -1;
            // The outer loop ends once a glyph is found, so the first one listing the character is
            // used, the same rule GlyphsForCodePage follows.
            for (int g = 0; g < f.glyph_count && glyph < 0; ++g)
                for (char32_t c : f.chars[g])
                    if (c == cp.ch[code]) glyph = g;
            // Where the font lacks the character, the expected rows come from the untouched copy
            // of the image at the same offset.
            const uint8_t* want = glyph >= 0 ? f.glyph(glyph) : before.buff.data() + kFontBlock + off + code * f.height;
            ASSERT_EQ(Bytes(img.buff.data() + kFontBlock + off + code * f.height, f.height), Bytes(want, f.height))
                << "code " << code;
            fromFont += glyph >= 0;
        }
        // Codes without a glyph in the font must add up to the kept count reported for this
        // height, which ties the result's numbers to the bytes just compared.
        EXPECT_EQ(256 - fromFont, res.kept[HeightSlot(f.height)]);
        // The Latin letters and the accented ones of 850 are all there.
        for (int code : {int{'A'}, int{'z'}, 0x82, 0x99, 0xE1}) EXPECT_GE(GlyphsForCodePage(f, cp)[code], 0) << code;
    }
}
