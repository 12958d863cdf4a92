// tarnell-cli psf, export-fonts and the console font forms of font and preview.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "font/codepage.h"
#include "font/console.h"
#include "font/cpi.h"
#include "font/preview.h"
#include "font/psf.h"
#include "font/replace.h"
#include "image/decode.h"
#include "image/identify.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::kFontBlock;
using tarnell::fixtures::PsfBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

namespace {

// The search is for a plain, case-sensitive substring, and an empty part is found in any text. The
// refusal tables below rely on that: a row whose message is "" checks the exit status and the
// absence of output, not the wording.
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
const std::string kFonts = "/usr/share/consolefonts/";

// Gives the tests an Image in the state the core's functions expect, decoded from a file's bytes.
// A failed decode is recorded with EXPECT, because ASSERT returns without a value and cannot be
// used in a function that returns an Image; the caller then goes on with the undecoded image.
Image Load(const std::vector<uint8_t>& file) {
    Image img;
    // The smaller of the two lengths is copied, so a file longer than the buffer cannot run past
    // its end.
    std::copy(file.begin(), file.begin() + std::min<size_t>(file.size(), kImageBufSize), img.buff.begin());
    Decoded d;
    EXPECT_EQ(DecodeImage(img, d), 0);
    return img;
}

// The block holds three fonts of 256 glyphs, one byte a row, in the order 8, 14 and 16 rows: 256 *
// (8 + 14 + 16) = 9728 = 0x2600 bytes. The 14-row font therefore begins at 0x800 and the 16-row
// one at 0x1600. The file must reach kFontBlock + 0x2600, as no length is checked here.
std::vector<uint8_t> FontBytes(const std::vector<uint8_t>& imageFile) {
    return std::vector<uint8_t>(imageFile.begin() + kFontBlock, imageFile.begin() + kFontBlock + 0x2600);
}

}  // namespace

// Three fonts go through one call: a gzipped PSF2 with a Unicode table, a PSF1 without one, and a
// font installed on the system. The JSON array is indexed by the order of the arguments, so
// reordering them means renumbering j[0] to j[2].
TEST(CliPsf, DescribesFontsWithTheirCoverage) {
    TempDir d;
    PsfBuilder(2, 14).writeFile(d.file("a.psf.gz"), true);
    PsfBuilder(1, 8).noTable().writeFile(d.file("b.psf"));
    auto r = RunProgram(TARNELL_CLI, {"psf", d.file("a.psf.gz"), d.file("b.psf"), kFonts + "CyrSlav-VGA16.psf.gz", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["format"], "PSF2");
    EXPECT_EQ(j[0]["gzip"], true);
    EXPECT_EQ(j[0]["height"], 14);
    EXPECT_EQ(j[0]["width"], 8);
    EXPECT_EQ(j[0]["glyphs"], 256);
    EXPECT_EQ(j[0]["unicode_table"], true);
    EXPECT_EQ(j[0]["codepages"][0], (nlohmann::json{{"code_page", 437}, {"name", "United States"}, {"covered", 255}}));
    EXPECT_EQ(j[1]["format"], "PSF1");
    EXPECT_EQ(j[1]["unicode_table"], false);
    // With no Unicode table the font is reported as covering all 256 codes of each code page
    // listed, rather than none.
    for (const auto& p : j[1]["codepages"]) EXPECT_EQ(p["covered"], 256);
    // The real Cyrillic font: its coverage as the core counts it, the best first.
    const font::PsfRead real = font::ReadPsfFile(kFonts + "CyrSlav-VGA16.psf.gz");
    // Coverage is computed from real.font below, so a missing or unreadable system font has to
    // stop the test here.
    ASSERT_TRUE(real.ok) << real.error;
    const auto& pages = j[2]["codepages"];
    // Code pages are listed whatever their coverage, so the report has as many entries as the core
    // has console code pages.
    ASSERT_EQ(pages.size(), font::ConsoleCodePages().size());
    EXPECT_EQ(pages[0]["code_page"], 855);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int cp = pages[i]["code_page"];
        EXPECT_EQ(pages[i]["covered"], font::Coverage(real.font, *font::CodePageCharacters(cp))) << cp;
        EXPECT_EQ(pages[i]["name"], font::CodePageName(cp));
        // Neighbours may tie, hence the "greater or equal"; the first entry has no predecessor to
        // compare with.
        if (i) EXPECT_GE(pages[i - 1]["covered"], pages[i]["covered"]);
    }

    // A damaged file is told and the others still described.
    WriteBytes(d.file("bad.psf"), {0x72, 0xB5, 0x4A, 0x86, 0});
    // The damaged file comes first on purpose: the description of b.psf can then appear only if
    // the program went on after the failure. The exit status still tells of the failure.
    r = RunProgram(TARNELL_CLI, {"psf", d.file("bad.psf"), d.file("b.psf")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "bad.psf: the PSF2 header is cut short")) << r.err;
    EXPECT_TRUE(Contains(r.out, "b.psf: PSF1, 8 x 8 pixels, 256 glyphs, no Unicode table")) << r.out;
    EXPECT_TRUE(Contains(r.out, "866   Cyrillic Russian")) << r.out;
}

// Runs the font command with a 16-row and an 8-row console font, then repeats the same steps
// through the core and compares the two images byte for byte. No 14-row font is given, so that
// height must keep the image's glyphs.
TEST(CliFontConsole, WritesTheImageAsOkAndASaveWould) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("card.rom"));
    PsfBuilder b16(1, 16, 256, 8, 4), b8(2, 8, 256, 8, 9);
    // Glyph 0x80 is declared to be U+0410, the character code page 866 has at 0x80. The glyph
    // therefore lands in the slot of its own number, which the comparison of its 16 bytes further
    // down depends on.
    b16.chars(0x80, {0x0410});
    b16.writeFile(d.file("f16.psf.gz"), true);
    b8.writeFile(d.file("f8.psf"));
    auto r = RunProgram(TARNELL_CLI, {"font", d.file("card.rom"), d.file("f16.psf.gz"), d.file("f8.psf"), "--codepage",
                                      "866", "-o", d.file("out.rom")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Font replaced!")) << r.out;
    EXPECT_TRUE(Contains(r.out, "heights replaced: 8, 16; kept as the image had them: 14")) << r.out;
    // What the core does, followed by the save's checksum.
    Image want = Load(ReadBytes(d.file("card.rom")));
    const font::PsfFont f16 = font::ReadPsfFile(d.file("f16.psf.gz")).font, f8 = font::ReadPsfFile(d.file("f8.psf")).font;
    const font::FamilyResult res = font::ReplaceFromConsoleFonts(want, {&f16, &f8}, *font::CodePageCharacters(866));
    // The checksum has to come after the replacement, since the new glyph bytes are part of what
    // it sums.
    CalcCheckSumm(want);
    EXPECT_TRUE(Contains(r.out, "kept the image's glyph (the font lacks their character): " +
                                    std::to_string(res.kept_total())))
        << r.out;
    EXPECT_EQ(ReadBytes(d.file("out.rom")), std::vector<uint8_t>(want.buff.begin(), want.buff.begin() + want.bufsize));
    const std::vector<uint8_t> out = ReadBytes(d.file("out.rom"));
    // The 16-row font starts at 0x1600 in the block, and code 0x80 lies 0x80 * 16 = 0x800 bytes
    // into it, so the glyph is read from 0x1E00 to 0x1E0F of the block.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + kFontBlock + 0x1600 + 0x80 * 16, out.begin() + kFontBlock + 0x1600 + 0x81 * 16),
              std::vector<uint8_t>(b16.glyph(0x80), b16.glyph(0x80) + 16));
    // The eight-bit sum wraps at 256, and the bytes of a whole image, checksum byte included, must
    // come to 0.
    uint8_t sum = 0;
    for (uint8_t v : out) sum = static_cast<uint8_t>(sum + v);
    EXPECT_EQ(sum, 0);
}

// The report's line on the alternate tables tells what became of them, in the words of the code
// page path: blanked, not recognised, left for want of a 0 end, or not looked at.
TEST(CliFontConsole, SaysTrulyWhatBecameOfTheAlternateTables) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("card.rom"));
    ImageBuilder unended = ImageBuilder::GeForce2();
    const int q = kFontBlock + 9728;  // the 14-row table: 15 bytes an entry, 0 code ends it
    // Sets the code byte of entries 3 to 255 to a nonzero value, so no 0 is met where an entry
    // begins and the table has no end. The row bytes between the codes stay as they were.
    for (int k = 3; k <= 255; ++k) unended.put8(q + 15 * k, 0x41);
    unended.writeFile(d.file("unended.rom"));
    ImageBuilder::GeForce2().fontBlock(kFontBlock, false).writeFile(d.file("notables.rom"));
    PsfBuilder(2, 16).writeFile(d.file("f16.psf"));
    PsfBuilder(2, 8).writeFile(d.file("f8.psf"));
    struct Case {
        std::string image, font;
        const char* tables;
        // Whether the bytes from the tables onward must come through unchanged; checked against
        // the file itself, so that the report's words are tied to what was written.
        bool tablesKept;
    } cases[] = {
        {d.file("card.rom"), d.file("f16.psf"), "alternate tables blanked\n", false},
        {d.file("unended.rom"), d.file("f16.psf"),
         "alternate tables left as they were: the 14-row table has no 0 end within 255 entries\n", true},
        {d.file("notables.rom"), d.file("f16.psf"), "alternate tables not recognised, left as they were\n", true},
        {d.file("card.rom"), d.file("f8.psf"), "alternate tables left as they were (no 14- or 16-row font)\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image + " " + c.font);
        auto r = RunProgram(TARNELL_CLI, {"font", c.image, c.font, "--codepage", "437", "-o", d.file("out.rom")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, c.tables)) << r.out;
        const std::vector<uint8_t> before = ReadBytes(c.image), after = ReadBytes(d.file("out.rom"));
        // The comparison starts at q because the glyphs before it are meant to change, and stops
        // one byte early because the last byte is the checksum, which follows the glyphs.
        const bool kept = std::equal(before.begin() + q, before.end() - 1, after.begin() + q);
        EXPECT_EQ(kept, c.tablesKept);
    }
}

// Each row is one way the font command must turn down its input. Status 2 goes with files that
// cannot be read, a missing --codepage and a code page that cannot be mapped; status 1 with images
// and fonts that were read but do not suit, and with a fourth font.
TEST(CliFontConsole, RefusalsWriteNothing) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("card.rom"));
    ImageBuilder(64).device(0x0150).writeFile(d.file("noblock.rom"));
    PsfBuilder(2, 16).writeFile(d.file("a16.psf"));
    PsfBuilder(2, 16, 256, 9).writeFile(d.file("wide.psf"));
    PsfBuilder(1, 12).writeFile(d.file("twelve.psf"));
    // At 100 bytes the PSF1 header is still whole while the 256 * 16 = 4096 glyph bytes are not,
    // so the refusal concerns the glyphs and not the header.
    WriteBytes(d.file("cut.psf"), [] { auto b = PsfBuilder(1, 16).bytes(); b.resize(100); return b; }());
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string img = d.file("card.rom"), a16 = d.file("a16.psf");
    const Case cases[] = {
        {{img, d.file("wide.psf"), "--codepage", "850"}, 1, "a font of 9 x 16 pixels"},
        {{img, d.file("twelve.psf"), "--codepage", "850"}, 1, "a font of 8 x 12 pixels"},
        {{img, a16, a16, "--codepage", "850"}, 1, "a second font of 16 rows"},
        {{img, d.file("cut.psf"), "--codepage", "850"}, 1, "glyphs run past the end"},
        {{img, d.file("none.psf"), "--codepage", "850"}, 2, "none.psf"},  // cannot be read: as an image or CPI
        {{d.file("noblock.rom"), a16, "--codepage", "850"}, 1, "Can't find font pointer in BIOS image!"},
        {{img, a16, "--codepage", "1251"}, 2, "code page 1251 cannot be mapped to"},
        {{img, a16}, 2, "--codepage N"},
        {{d.file("missing.rom"), a16, "--codepage", "850"}, 2, ""},
        {{img, a16, a16, a16, a16, "--codepage", "850"}, 1, "one to three console fonts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"font"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The same output path is added to each row, and no row may create it. A file left by one
        // row would make the later ones fail too.
        args.insert(args.end(), {"-o", d.file("out.rom")});
        auto r = RunProgram(TARNELL_CLI, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.file("out.rom")));
    }
}

TEST(CliExportFonts, CpiRoundTripIsExact) {
    TempDir d;
    ImageBuilder a = ImageBuilder::GeForce2();
    // The pattern gives nearly the whole block its own contents, leaving its first 16 bytes as the
    // builder wrote them. The product i * 29 alone repeats every 256 bytes; i >> 7 adds 2 from one
    // such stretch to the next, so glyphs put in the wrong place show up. At i = 128 the byte is
    // 3713 mod 256 = 0x81.
    for (int i = 16; i < 0x2600; ++i) a.put8(kFontBlock + i, static_cast<uint8_t>(i * 29 + (i >> 7)));
    a.fixChecksum().writeFile(d.file("a.rom"));
    ImageBuilder::GeForce3().fontBlock().fixChecksum().writeFile(d.file("b.rom"));
    auto r = RunProgram(TARNELL_CLI, {"export-fonts", d.file("a.rom"), "-o", d.file("a.cpi"), "--codepage", "850"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunProgram(TARNELL_CLI, {"cpi", d.file("a.cpi"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)[0]["code_page"], 850);
    // The two images must start with different fonts; otherwise their being equal after the import
    // would prove nothing.
    ASSERT_NE(FontBytes(ReadBytes(d.file("a.rom"))), FontBytes(ReadBytes(d.file("b.rom"))));
    r = RunProgram(TARNELL_CLI, {"font", d.file("b.rom"), d.file("a.cpi"), "850", "-o", d.file("b2.rom")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FontBytes(ReadBytes(d.file("b2.rom"))), FontBytes(ReadBytes(d.file("a.rom"))));
    // The default code page is 437.
    r = RunProgram(TARNELL_CLI, {"export-fonts", d.file("a.rom"), "-o", d.file("d.cpi")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> cpi = ReadBytes(d.file("d.cpi"));
    // Using at(0) turns a file without entries into an exception, where plain indexing would be
    // undefined.
    EXPECT_EQ(font::ScanCpi(cpi.data(), static_cast<int>(cpi.size())).entries.at(0).code_page, 437);
}

TEST(CliExportFonts, PsfAndPngAndRefusals) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("a.rom"));
    ImageBuilder(64).device(0x0150).writeFile(d.file("noblock.rom"));
    const Image img = Load(ReadBytes(d.file("a.rom")));
    // The three heights write to the same a.psf in turn, so each pass also shows that an existing
    // file is replaced; the glyph comparison covers 256 * h bytes, 2048 for the 8-row font.
    for (int h : {8, 14, 16}) {
        SCOPED_TRACE(h);
        auto r = RunProgram(TARNELL_CLI, {"export-fonts", d.file("a.rom"), "-o", d.file("a.psf"), "--codepage", "866",
                                          "--height", std::to_string(h)});
        ASSERT_EQ(r.status, 0) << r.err;
        const font::PsfRead p = font::ReadPsfFile(d.file("a.psf"));
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.font.height, h);
        EXPECT_EQ(p.font.glyphs, std::vector<uint8_t>(font::ImageFont(img, h), font::ImageFont(img, h) + 256 * h));
        EXPECT_EQ(p.font.chars[0x80], std::vector<char32_t>{0x0410});
    }
    auto r = RunProgram(TARNELL_CLI, {"export-fonts", d.file("a.rom"), "-o", d.file("sheet.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> png = ReadBytes(d.file("sheet.png"));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin() + 1, png.begin() + 4), (std::vector<uint8_t>{'P', 'N', 'G'}));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{d.file("a.rom"), "-o", d.file("x.txt")}, 2, "must end in .cpi, .psf or .png"},
        {{d.file("noblock.rom"), "-o", d.file("x.cpi")}, 1, "Can't find font pointer"},
        {{d.file("a.rom"), "-o", d.file("x.psf"), "--codepage", "1252"}, 2, "cannot be mapped to"},
        {{d.file("a.rom"), "-o", d.file("x.psf"), "--height", "12"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"export-fonts"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = RunProgram(TARNELL_CLI, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        // All three names are checked after each row, whichever one the row asked for, so a file
        // written under another ending is noticed as well.
        for (const char* n : {"x.txt", "x.cpi", "x.psf"}) EXPECT_FALSE(std::filesystem::exists(d.file(n)));
    }
}

// The PSF2 file as the console's own tools read it (kbd's psfgettable, installed by scripts/setup).
TEST(CliExportFonts, PsfTableAsKbdReadsIt) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/psfgettable")) << "scripts/setup installs kbd";
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("a.rom"));
    auto r = RunProgram(TARNELL_CLI, {"export-fonts", d.file("a.rom"), "-o", d.file("a.psf"), "--codepage", "866"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunProgram("/usr/bin/psfgettable", {d.file("a.psf")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each expected line is held between two line breaks so that it matches whole: glyph number in
    // three hex digits, a tab, then the character. The four codes take in both ends of the table
    // and the Cyrillic half of 866.
    for (const char* line : {"\n0x001\tU+263a\n", "\n0x041\tU+0041\n", "\n0x080\tU+0410\n", "\n0x0ff\tU+00a0\n"})
        EXPECT_TRUE(Contains(r.out, line)) << line << r.out.substr(0, 400);
}

// The command's count of points is checked against a grid drawn here by the core. First the
// image's own fonts are shown at each height, then a console font arranged by code page, and last
// come calls that mix or omit arguments.
TEST(CliPreviewConsole, ConsoleFontAndTheImagesOwnFont) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("a.rom"));
    const Image img = Load(ReadBytes(d.file("a.rom")));
    for (int h : {8, 14, 16}) {
        auto r = RunProgram(TARNELL_CLI, {"preview", "--image", d.file("a.rom"), "--height", std::to_string(h), "-o", d.file("i.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The grid is sized for 16 rows whatever the font's height, while the next call draws only
        // h rows a glyph.
        font::GridBitmap bm(font::kGridWidth, font::GridHeight(16));
        font::DrawGlyphGrid(font::ImageFont(img, h), 256 * h, 0, h, 0, 256, bm);
        EXPECT_TRUE(Contains(r.out, std::to_string(h) + "-row font, " + std::to_string(bm.points()) + " points")) << r.out;
    }
    PsfBuilder b(2, 16);
    b.chars(0x41, {});  // no A
    b.writeFile(d.file("f.psf.gz"), true);
    auto r = RunProgram(TARNELL_CLI, {"preview", d.file("f.psf.gz"), "--codepage", "437", "-o", d.file("f.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const font::PsfFont f = font::ReadPsfFile(d.file("f.psf.gz")).font;
    const std::vector<uint8_t> arranged = font::ArrangedFont(f, *font::CodePageCharacters(437));
    font::GridBitmap bm(font::kGridWidth, font::GridHeight(16));
    font::DrawGlyphGrid(arranged.data(), 4096, 0, 16, 0, 256, bm);
    // The builder's font covers 255 codes of page 437, as the psf test above expects, and taking A
    // away leaves 254.
    EXPECT_TRUE(Contains(r.out, "254 of 256 codes, " + std::to_string(bm.points()) + " points")) << r.out;
    // Code 0x41 occupies bytes 0x410 to 0x41F of the arranged font; a character the font lacks
    // leaves its slot blank.
    EXPECT_TRUE(std::all_of(arranged.begin() + 0x41 * 16, arranged.begin() + 0x42 * 16, [](uint8_t v) { return v == 0; }));
    // Forms that do not fit.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"preview", d.file("f.psf.gz"), "-o", d.file("x.png")},
          {"preview", "--image", d.file("a.rom"), d.file("f.psf.gz"), "-o", d.file("x.png")},
          {"preview", d.file("f.psf.gz"), d.file("f.psf.gz"), "--codepage", "437", "-o", d.file("x.png")}}) {
        r = RunProgram(TARNELL_CLI, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.file("x.png")));
    }
}
