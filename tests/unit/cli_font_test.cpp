/*
 * Runs the command-line program's cpi, font and info verbs as a user would and checks exit status,
 * both output streams and the file written. Inputs are either real CPI files or ones put together
 * by CpiBuilder and ImageBuilder inside a temporary directory. For a successful font run, the
 * expected image comes from ReplacedAndSaved, which takes the same input through decoding, font
 * replacement and checksum in the test process, in that order. Refused font runs are checked for
 * leaving no output file behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "font/cpi.h"
#include "font/replace.h"
#include "image/decode.h"
#include "image/identify.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

namespace {

std::string Cpi(const char* name) { return tarnell::fixtures::RealCpi(name); }

// An empty part is found in every string, so a case whose message is "" checks only the status and
// the other output.
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// What the font window's OK followed by a save makes of an image file.
std::vector<uint8_t> ReplacedAndSaved(const std::vector<uint8_t>& imageFile, const std::string& cpi, int cp) {
    Image img;
    // The copy stops at kImageBufSize, so a longer file cannot run past the buffer.
    std::copy(imageFile.begin(), imageFile.begin() + std::min<size_t>(imageFile.size(), kImageBufSize), img.buff.begin());
    Decoded d;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(DecodeImage(img, d), 0);
    std::vector<uint8_t> bytes = ReadBytes(cpi);
    const font::CpiScan s = font::ScanCpi(bytes.data(), static_cast<int>(bytes.size()));
    // Only the first entry with this code page is used. With no match the image comes back with
    // nothing but its checksum recalculated, so callers must pass a listed page.
    for (const font::CpiEntry& e : s.entries)
        if (e.code_page == cp) {
            EXPECT_GE(font::ReplaceFonts(img, bytes.data(), static_cast<int>(bytes.size()), e.header).font_block, 0);
            break;
        }
    // Must follow the replacement, since new font bytes change the sum. The result is then cut to
    // bufsize, not to the input file's length.
    CalcCheckSumm(img);
    return std::vector<uint8_t>(img.buff.begin(), img.buff.begin() + img.bufsize);
}

}  // namespace

TEST(CliCpi, ListsTheEgaCodePagesAsJson) {
    auto r = RunProgram(TARNELL_CLI, {"cpi", Cpi("EGA.CPI"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_array());
    const int pages[] = {437, 850, 852, 853, 857, 858};
    // Fatal, because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(j.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(j[i].size(), 3u);
        EXPECT_EQ(j[i]["code_page"], pages[i]);
        // One page takes 9780 bytes: 256 characters of 16 + 14 + 8 rows make 9728, and the headers
        // add 28 + 6 + 3 * 6 = 52. The second page is therefore at 59 + 9780 = 9839.
        EXPECT_EQ(j[i]["offset"], 59 + 9780 * static_cast<int>(i));  // entry header + 28 + 6
        EXPECT_EQ(j[i]["heights"], nlohmann::json::array({16, 14, 8}));
    }
    auto text = RunProgram(TARNELL_CLI, {"cpi", Cpi("EGA2KOI.CPI")});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(Contains(text.out, "878")) << text.out;
    EXPECT_TRUE(Contains(text.out, "63342")) << text.out;
}

TEST(CliCpi, RejectionsAndTheirMessages) {
    TempDir d;
    // Padded so that the file is refused for its contents and not for its length, which has a
    // message of its own.
    WriteBytes(d.file("printer.cpi"), CpiBuilder().codePage(437, {}, "4201").padTo(10000).bytes());
    std::vector<uint8_t> variant = CpiBuilder().codePage(437).bytes();
    variant[1] = 'D';
    WriteBytes(d.file("variant.cpi"), variant);
    // 9736 bytes is already enough to get past the length check, as the expected message is the
    // one about the format.
    WriteBytes(d.file("limit.cpi"), fixtures::CpiSignatureOnly(9736));
    struct Case {
        std::string path;
        int status;
        const char* message;
    };
    // Status 1 means the file was read but refused; status 2 covers a path that cannot be read as
    // a file, here a missing one and a directory.
    const Case cases[] = {
        {Cpi("claviseg.cpi"), 1, "too short to hold a code page's three fonts"},
        {Cpi("4201.CPI"), 1, "too short to hold a code page's three fonts"},
        {Cpi("4208.CPI"), 1, "too short to hold a code page's three fonts"},
        {d.file("printer.cpi"), 1, "Unknown format of CPI file!"},
        {d.file("variant.cpi"), 1, "Unknown format of CPI file!"},
        {d.file("limit.cpi"), 1, "Unknown format of CPI file!"},
        {d.file("missing.cpi"), 2, ""},
        {d.path(), 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // With --json a refusal still goes to standard error as text, and standard output stays
        // empty for whoever parses it.
        for (bool json : {false, true}) {
            std::vector<std::string> args = {"cpi", c.path};
            if (json) args.push_back("--json");
            auto r = RunProgram(TARNELL_CLI, args);
            EXPECT_EQ(r.status, c.status);
            EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
}

TEST(CliCpi, ReadsOnlyTheFirst100000Bytes) {
    CpiBuilder b;
    for (uint16_t cp : {437, 850, 852, 853, 857, 858, 860, 861, 862, 863, 864, 865}) b.codePage(cp);
    // Twelve pages of 9780 bytes take 117360, so all of them are whole in the file. Within 100000
    // bytes only ten fit (97800); an eleventh would need 107580. The tenth is 863.
    b.padTo(120000);
    TempDir d;
    WriteBytes(d.file("big.cpi"), b.bytes());
    auto r = RunProgram(TARNELL_CLI, {"cpi", d.file("big.cpi"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 10u);
    EXPECT_EQ(j[9]["code_page"], 863);
}

TEST(CliCpi, HeightsOfUnusualCodePages) {
    // Fonts stored in another order, a 9-row font, a 128-character font.
    TempDir d;
    CpiBuilder b;
    // Heights are reported in stored order, neither sorted nor limited to the sizes that the font
    // verb can copy.
    b.codePage(100, CpiBuilder::Fonts({8, 16, 14}));
    b.codePage(200, CpiBuilder::Fonts({9, 16, 14}));
    std::vector<fixtures::CpiFont> half = CpiBuilder::Fonts({16, 14, 8});
    // Halving the character count halves the font data, but the reported heights must stay 16, 14
    // and 8.
    for (auto& f : half) f.count = 128;
    b.codePage(300, half);
    b.padTo(60000);
    WriteBytes(d.file("mixed.cpi"), b.bytes());
    auto r = RunProgram(TARNELL_CLI, {"cpi", d.file("mixed.cpi"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["heights"], nlohmann::json::array({8, 16, 14}));
    EXPECT_EQ(j[1]["heights"], nlohmann::json::array({9, 16, 14}));
    EXPECT_EQ(j[2]["heights"], nlohmann::json::array({16, 14, 8}));
}

TEST(CliFont, WritesTheImageAsOkAndASaveWould) {
    TempDir d;
    // A file longer than its image: the output holds exactly the image's length.
    std::vector<uint8_t> rom = ImageBuilder::GeForce2().bytes();
    rom.resize(40000, 0x77);
    WriteBytes(d.file("card.rom"), rom);
    // The old file is longer than the result, so writing over it without truncating would leave
    // 65536 bytes and fail the size check below.
    WriteBytes(d.file("out.rom"), std::vector<uint8_t>(65536, 0x11));  // replaced whole
    for (const auto& [file, cp] : std::vector<std::pair<std::string, int>>{{"EGA.CPI", 850}, {"EGA3.CPI", 866}}) {
        SCOPED_TRACE(cp);
        auto r = RunProgram(TARNELL_CLI, {"font", d.file("card.rom"), Cpi(file.c_str()), std::to_string(cp), "-o",
                                          d.file("out.rom")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "Font replaced!")) << r.out;
        const std::vector<uint8_t> out = ReadBytes(d.file("out.rom"));
        ASSERT_EQ(out.size(), 32768u);
        EXPECT_EQ(out, ReplacedAndSaved(rom, Cpi(file.c_str()), cp));
        // All bytes of the image must add up to 0 modulo 256: if the others summed to 0x1234, the
        // checksum byte would have to be 0xCC.
        unsigned sum = 0;
        for (uint8_t v : out) sum += v;
        EXPECT_EQ(sum & 0xFF, 0u);
        // The 16-row area holds the code page's first font, stored first in the file.
        const std::vector<uint8_t> cpi = ReadBytes(Cpi(file.c_str()));
        const font::CpiScan s = font::ScanCpi(cpi.data(), static_cast<int>(cpi.size()));
        for (const font::CpiEntry& e : s.entries) {
            if (e.code_page != cp) continue;
            // The 16-row area starts after 256 * (8 + 14) = 5632 bytes and is 256 * 16 = 4096
            // long, ending at 9728. In the CPI file the glyphs follow a 6-byte font header. This
            // check does not depend on ReplaceFonts.
            EXPECT_TRUE(std::equal(out.begin() + fixtures::kFontBlock + 5632, out.begin() + fixtures::kFontBlock + 9728,
                                   cpi.begin() + e.header + 6));
        }
    }
}

TEST(CliFont, SaysWhatWasCopied) {
    // The same report as the font window's OK: which heights were copied, what was left and why;
    // with nothing copied the verb refuses and writes nothing.
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("card.rom"));
    ImageBuilder unended = ImageBuilder::GeForce2();
    const int q = fixtures::kFontBlock + 9728;
    // Entries of the 14-row alternate table are 15 bytes, a character code and 14 rows.
    // Overwriting the codes from entry 3 up to 255 with 0x41 removes any 0 that would end the
    // table there.
    for (int k = 3; k <= 255; ++k) unended.put8(q + 15 * k, 0x41);
    unended.writeFile(d.file("unended.rom"));
    // Copying stops at the first font that does not fit, so the 16, 14 and 8-row fonts behind the
    // 9-row one are not used either.
    WriteBytes(d.file("nine.cpi"), CpiBuilder().codePage(437, CpiBuilder::Fonts({9, 16, 14, 8})).padTo(20000).bytes());
    CpiBuilder cut;
    cut.codePage(437, CpiBuilder::Fonts({8, 16, 14}));
    // The 14-row font is stored last, so losing 25 bytes cuts only that one; the 8 and 16-row
    // fonts before it remain whole.
    cut.resize(cut.size() - 25);
    WriteBytes(d.file("cut.cpi"), cut.bytes());
    struct Case {
        std::string image, cpi;
        int status;
        const char* says;     // on standard output for status 0, else on standard error
        const char* summary;  // the summary line, for status 0
    };
    const Case cases[] = {
        {d.file("card.rom"), d.file("nine.cpi"), 1,
         "No font was copied: the code page's first font has 9 rows; only fonts of 8, 14 and 16 rows fit the image. "
         "The image is unchanged.",
         ""},
        {d.file("card.rom"), d.file("cut.cpi"), 0,
         "Font replaced!\nCopied: 8 and 16 rows. Not copied: the code page's next font (14 rows) is cut off by the end "
         "of the file.\n",
         "fonts copied: 8, 16; alternate tables blanked"},
        {d.file("unended.rom"), Cpi("EGA.CPI"), 0,
         "Font replaced!\nThe alternate 9-pixel tables were left as they were: the 14-row table has no 0 end within 255 "
         "entries.\n",
         "fonts copied: 16, 14, 8; alternate tables left as they were: the 14-row table has no 0 end within 255 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpi + " " + c.image);
        // Clears the previous case's result, so a refusal is not blamed for an old file. Removing
        // a file that does not exist is no error.
        std::filesystem::remove(d.file("out.rom"));
        auto r = RunProgram(TARNELL_CLI, {"font", c.image, c.cpi, "437", "-o", d.file("out.rom")});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
            EXPECT_FALSE(std::filesystem::exists(d.file("out.rom")));
            continue;
        }
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
        EXPECT_TRUE(Contains(r.out, c.summary)) << r.out;
        EXPECT_EQ(ReadBytes(d.file("out.rom")), ReplacedAndSaved(ReadBytes(c.image), c.cpi, 437));
    }
}

TEST(CliFont, RefusalsWriteNothing) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("card.rom"));
    // This image fails on its device ID, while noblock.rom below passes that check and fails
    // later, at the search for the font block.
    ImageBuilder::GeForce2().device(0x0400).writeFile(d.file("other.rom"));
    ImageBuilder(64).device(0x0150).writeFile(d.file("noblock.rom"));
    struct Case {
        std::string image, cpi, cp;
        int status;
        const char* message;
    };
    // Page 866 is a valid number that EGA.CPI does not list, giving status 1; 70000 does not fit
    // in 16 bits and gives status 2, like a missing file.
    const Case cases[] = {
        {d.file("card.rom"), Cpi("EGA.CPI"), "866", 1, "code page 866 is not listed"},
        {d.file("other.rom"), Cpi("EGA.CPI"), "437", 1, "not a supported"},
        {d.file("noblock.rom"), Cpi("EGA.CPI"), "437", 1, "Can't find font pointer in BIOS image!"},
        {d.file("card.rom"), Cpi("claviseg.cpi"), "437", 1, "too short"},
        {d.file("card.rom"), Cpi("4201.CPI"), "437", 1, "too short"},
        {d.file("missing.rom"), Cpi("EGA.CPI"), "437", 2, ""},
        {d.file("card.rom"), Cpi("EGA.CPI"), "70000", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = RunProgram(TARNELL_CLI, {"font", c.image, c.cpi, c.cp, "-o", d.file("out.rom")});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.file("out.rom")));
    }
}

TEST(CliInfo, ReportsTheFontBlock) {
    TempDir d;
    ImageBuilder::GeForce3().writeFile(d.file("a.rom"));
    ImageBuilder::GeForce3().fontBlock(0x3000).fixChecksum().writeFile(d.file("moved.rom"));  // two blocks: first wins
    ImageBuilder(64).device(0x0150).writeFile(d.file("none.rom"));
    auto r = RunProgram(TARNELL_CLI, {"info", "--json", d.file("a.rom"), d.file("moved.rom"), d.file("none.rom")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Several files give an array in argument order. An image without a font block is no error:
    // its field is null and the status stays 0.
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j[0]["font_block"], 0x2000);
    EXPECT_EQ(j[1]["font_block"], 0x2000);
    EXPECT_TRUE(j[2]["font_block"].is_null());
    auto t = RunProgram(TARNELL_CLI, {"info", d.file("a.rom")});
    EXPECT_TRUE(Contains(t.out, "font block: 0x2000")) << t.out;
}
