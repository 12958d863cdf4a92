// tarnell-cli info, set and checksum, run as a user runs them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/identify.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;
using Bytes = std::vector<uint8_t>;

TEST(CliInfo, ReportsGroupsImageFieldsAndInfoAreas) {
    TempDir t;
    const std::string f = t.file("gf3.rom");
    // GeForce 3 memory clocks are stored in steps of 0.02 MHz, so the word 14000 reads as 14000 *
    // 2 / 100 = 280 MHz.
    ASSERT_TRUE(ImageBuilder::GeForce3().selectorWord(0x0800).gf3MemWord(14000).writeFile(f));
    const fx::RunResult r = fx::RunCliLine("info --json '" + f + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["image_flag"], 1);
    EXPECT_TRUE(j["memory_type_selector"].is_null());
    ASSERT_EQ(j["groups"].size(), 16u);
    EXPECT_DOUBLE_EQ(j["groups"][0]["mem_mhz"].get<double>(), 280.0);
    EXPECT_DOUBLE_EQ(j["groups"][0]["core_mhz"].get<double>(), 200.0);
    EXPECT_FALSE(j["groups"][0]["mem_dimmed"].get<bool>());
    // This layout has a single memory clock word, shown in group 0. The other groups' clocks are
    // dimmed and null, whereas a dimmed memory type, as in group 5, still reports its value.
    EXPECT_TRUE(j["groups"][1]["mem_mhz"].is_null());
    EXPECT_TRUE(j["groups"][1]["mem_dimmed"].get<bool>());
    EXPECT_EQ(j["groups"][5]["mem_type"], 1);
    EXPECT_TRUE(j["groups"][5]["type_dimmed"].get<bool>());
    // The list's first entry comes 12 bytes after its header; the entries are 16-bit words, one
    // per group.
    EXPECT_EQ(j["clock_lists"]["core"], fx::kCoreListHdr + 12);
    EXPECT_EQ(j["clock_lists"]["memory"], fx::kGf3MemWord);
    EXPECT_EQ(j["info"]["area1"]["offset"], fx::kInfo1);
    // A stored line is its text plus CR, LF and 0, so the two lines take (10 + 3) + (6 + 3) = 22
    // bytes. Area 2 begins one byte further on, at 23.
    EXPECT_EQ(j["info"]["area1"]["size"], 22);
    EXPECT_EQ(j["info"]["area1"]["lines"], nlohmann::json({"ABCDEFGHIJ", "KLMNOP"}));
    EXPECT_EQ(j["info"]["area2"]["offset"], fx::kInfo1 + 23);
    EXPECT_EQ(j["info"]["area2"]["size"], 17);
    EXPECT_TRUE(j["info"]["area2"]["editable"].get<bool>());
    EXPECT_EQ(j["info"]["status"], "");

    // Newer-layout GeForce 256: clocks dimmed and not shown; no area 2.
    const std::string g1 = t.file("gf1.rom");
    Bytes area = fx::ExampleInfoAreas();
    // Shrinks by four bytes before four letters are added, so the area keeps its length and only
    // its tail differs.
    area.resize(area.size() - 4, 0);
    area.insert(area.end(), {'X', 'Y', 'Z', 'W'});
    ASSERT_TRUE(ImageBuilder::GeForce256(true).infoArea(area, 22).writeFile(g1));
    const auto j1 = nlohmann::json::parse(fx::RunCliLine("info --json '" + g1 + "'").out);
    EXPECT_TRUE(j1["groups"][0]["core_mhz"].is_null());
    EXPECT_TRUE(j1["groups"][0]["core_dimmed"].get<bool>());
    EXPECT_EQ(j1["groups"][0]["mem_type"], 0x10);
    EXPECT_TRUE(j1["clock_lists"]["core"].is_null());
    EXPECT_EQ(j1["memory_type_selector"], 1);
    EXPECT_TRUE(j1["info"]["area2"]["offset"].is_null());
    EXPECT_EQ(j1["info"]["status"], "Area 2 text are read only!");
}

TEST(CliSet, AppliesEditsThroughTheWriteBack) {
    TempDir t;
    const ImageBuilder b = ImageBuilder::GeForce2(false);
    const std::string in = t.file("in.rom"), out = t.file("out.rom"), text = t.file("box2.txt");
    ASSERT_TRUE(b.writeFile(in));
    ASSERT_TRUE(fx::WriteBytes(text, {'H', 'i', 0xE2, 0x99, 0xAA, '\n'}));  // "Hi♪"... U+266A is byte 0x0D
    const fx::RunResult r = fx::RunCliLine("set '" + in + "' -o '" + out +
                             "' --core 1=201.5 --mem all=183.33 --memtype 15=0x1234 --device-id 0x0151 --id1 7 "
                             "--image-flag 1 --selector 0 --info2 '" + text + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected image is made by placing bytes directly, without the program's own write-back,
    // and is compared whole, so a stray change elsewhere fails too.
    ImageBuilder e = b;
    for (int g = 0; g < 16; ++g) {
        // Each group has a 66-byte record with the type at 0, the memory clock at 2 and the core
        // clock at 4. A clock is stored twice, here and in the clock list, in hundredths of a MHz:
        // 183.33 becomes 18333.
        e.put16(fx::kMemInit + g * 66 + 2, 18333);
        e.put16(fx::kMemListHdr + 12 + 2 * g, 18333);
    }
    e.put16(fx::kMemInit + 66 + 4, 20150).put16(fx::kCoreListHdr + 12 + 2, 20150);
    // Group 15 is the last one, its record starting at 15 * 66 = 990. A memory type has no second
    // copy in a list.
    e.put16(fx::kMemInit + 15 * 66, 0x1234);
    e.device(0x0151).put16(0x54, 7).imageFlag(1).selectorWord(0x0C00);
    // "Hi" and a trailing CR glyph, which like every trailing CR is not stored; then the padding.
    e.putBytes(fx::kInfo1 + 23, {'H', 'i', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x0D, 0x0A, 0x00});
    EXPECT_EQ(ReadBytes(out), fx::WithChecksum(e.bytes()));

    // No edit: only the checksum byte.
    ImageBuilder odd = ImageBuilder::GeForce3().gf3MemWord(14001).put8(32767, 1);
    ASSERT_TRUE(odd.writeFile(in));
    ASSERT_EQ(fx::RunCliLine("set '" + in + "' -o '" + out + "'").status, 0);
    EXPECT_EQ(ReadBytes(out), fx::WithChecksum(odd.bytes()));
}

TEST(CliSet, TextFilesWithCrLfLineEndsReadAsWithLf) {
    // Text files written on DOS or Windows end their lines in CR LF: the CR is part of the
    // line end, so every variant saves the same image as the LF file.
    TempDir t;
    const std::string in = t.file("in.rom"), text = t.file("box1.txt");
    ASSERT_TRUE(ImageBuilder::GeForce2(false).writeFile(in));
    // Reuses one text file, overwriting it on each call, so only the content differs between runs.
    auto saved = [&](const std::string& content, const std::string& out) {
        EXPECT_TRUE(fx::WriteBytes(text, Bytes(content.begin(), content.end())));
        const fx::RunResult r = fx::RunCliLine("set '" + in + "' -o '" + out + "' --info1 '" + text + "'");
        EXPECT_EQ(r.status, 0) << content << r.err;
        return ReadBytes(out);
    };
    const Bytes lf = saved("Hello\nWorld\n", t.file("lf.rom"));
    const Bytes stored = {'H', 'e', 'l', 'l', 'o', 0x0D, 0x0A, 0x00, 'W', 'o', 'r', 'l', 'd', 0x0D, 0x0A, 0x00};
    // Fatal, because std::equal below reads as many bytes from the saved image as stored holds.
    ASSERT_GE(lf.size(), static_cast<size_t>(fx::kInfo1) + stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), lf.begin() + fx::kInfo1));
    // Covers plain CR LF, a missing final line end, a lone CR at the end and a doubled CR before
    // LF.
    for (const std::string v : {"Hello\r\nWorld\r\n", "Hello\r\nWorld", "Hello\r\nWorld\r", "Hello\r\r\nWorld\n"}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(saved(v, t.file("crlf.rom")), lf);
    }
}

// Box text is UTF-8: bytes that are no well-formed UTF-8 character (an overlong form, a
// surrogate, a cut-off or stray byte, a value past U+10FFFF) mark the line as one code page 437
// cannot show; they are never read as the character an overlong form would spell.
TEST(CliSet, BoxTextThatIsNotUtf8IsRefused) {
    TempDir t;
    const std::string in = t.file("in.rom"), text = t.file("box1.txt"), out = t.file("out.rom");
    ASSERT_TRUE(ImageBuilder::GeForce2(false).writeFile(in));
    // C1 81 would spell (1 << 6) + 1 = 0x41, 'A', if overlong forms were accepted, and E0 81 81
    // the same in three bytes. ED A0 80 is the surrogate U+D800, E2 82 lacks its third byte, and
    // F5 80 80 80 would be 0x140000. F8 starts a five-byte form that UTF-8 does not have.
    const Bytes bad[] = {{0xC1, 0x81}, {0xC0, 0xAF}, {0xE0, 0x81, 0x81}, {0xED, 0xA0, 0x80},
                         {0xE2, 0x82}, {0x80}, {0xF5, 0x80, 0x80, 0x80}, {0xF8, 0x88, 0x80, 0x80, 0x80}};
    for (const Bytes& b : bad) {
        // The valid "ok" in front shows that one bad sequence refuses the whole line instead of
        // being skipped.
        Bytes content = {'o', 'k'};
        for (uint8_t x : b) content.push_back(x);
        SCOPED_TRACE(::testing::PrintToString(content));
        ASSERT_TRUE(fx::WriteBytes(text, content));
        const fx::RunResult r = fx::RunCliLine("set '" + in + "' -o '" + out + "' --info1 '" + text + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Line 1 of info strings in first area holds a character that code page 437 cannot show!"),
                  std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Well-formed characters of two, three and four bytes read as themselves: a (U+00E4) is
    // code page 437's 0x84, the box-drawing U+2554 its 0xC9; U+1F600 has no byte there.
    ASSERT_TRUE(fx::WriteBytes(text, {'o', 'k', 0xC3, 0xA4, 0xE2, 0x95, 0x94}));
    const fx::RunResult r = fx::RunCliLine("set '" + in + "' -o '" + out + "' --info1 '" + text + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes saved = ReadBytes(out);
    // The text file has no line end, yet the stored line still gets its CR, LF and 0.
    const Bytes stored = {'o', 'k', 0x84, 0xC9, 0x0D, 0x0A, 0x00};
    ASSERT_GE(saved.size(), static_cast<size_t>(fx::kInfo1) + stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), saved.begin() + fx::kInfo1));
    ASSERT_TRUE(fx::WriteBytes(text, {0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(fx::RunCliLine("set '" + in + "' -o '" + t.file("emoji.rom") + "' --info1 '" + text + "'").status, 1);
}

TEST(CliSet, RefusesWhatTheWindowOrTheSaveWouldRefuse) {
    TempDir t;
    const std::string gf3 = t.file("gf3.rom"), gf1 = t.file("gf1.rom"), out = t.file("out.rom");
    ASSERT_TRUE(ImageBuilder::GeForce3().selectorWord(0x0400).writeFile(gf3));
    ASSERT_TRUE(ImageBuilder::GeForce256(true).infoArea(fx::ExampleInfoAreas(), 19).writeFile(gf1));
    const std::string longText = t.file("long.txt"), euro = t.file("euro.txt"), bad = t.file("bad.rom");
    // Area 1 holds 22 bytes, three of them for the line's end, which leaves 19 characters: 30 - 19
    // = 11 too many, as the message says.
    ASSERT_TRUE(fx::WriteBytes(longText, Bytes(30, 'x')));
    ASSERT_TRUE(fx::WriteBytes(euro, {'1', 0xE2, 0x82, 0xAC}));
    Bytes noSig = ImageBuilder::GeForce2().bytes();
    // Destroys the second byte of the ROM signature 55 AA.
    noSig[1] = 0;
    ASSERT_TRUE(fx::WriteBytes(bad, noSig));
    struct Case {
        std::string file, args, says;
    };
    // The upper limits come from a 16-bit word: 65535 / 100 = 655.35 MHz, and twice that, 1310.70,
    // for GeForce 3 memory. With --mem all=100 group 0 could be set, but group 1 is dimmed, so the
    // whole command is refused rather than applied in part.
    const Case cases[] = {
        {gf3, "--memtype 0=5", "memory type of group 0 is dimmed"},
        {gf3, "--mem all=100", "memory clock of group 1 is dimmed"},
        {gf3, "--mem 0=1310.71", "outside 0 to 1310.70 MHz"},
        {gf3, "--core 4=655.36", "core clock of group 4: 655.36 MHz is outside 0 to 655.35 MHz"},
        {gf3, "--selector 1", "memory type selector is hidden"},
        {gf3, "--core 16=100", "group '16' is not 0 to 15"},
        {gf3, "--info1 '" + longText + "'", "Length of info strings in first area exceed maximum by 11 chars!"},
        {gf3, "--info2 '" + euro + "'", "Line 1 of info strings in second area holds a character"},
        {gf1, "--core 0=100", "core clock of group 0 is dimmed"},
        {gf1, "--info1 '" + longText + "'", "info box 1 is read only"},
        {gf1, "--info2 '" + longText + "'", "info box 2 is read only"},
        {bad, "", "I think, this isn't GeForce BIOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fx::RunResult r = fx::RunCliLine("set '" + c.file + "' -o '" + out + "' " + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // No case may create this path, so its absence stays meaningful through the whole loop
        // without deleting anything.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A length byte of 0: nothing to save.
    const std::string zero = t.file("zero.rom");
    ASSERT_TRUE(ImageBuilder::GeForce2().lengthByte(0).writeFile(zero));
    const fx::RunResult z = fx::RunCliLine("set '" + zero + "' -o '" + out + "'");
    EXPECT_EQ(z.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliChecksum, ReportsAndFixes) {
    TempDir t;
    const std::string in = t.file("in.rom"), out = t.file("out.rom");
    ImageBuilder b = ImageBuilder::GeForce2();
    b.put8(32767, 0x00);
    const Bytes fixed = fx::WithChecksum(b.bytes());
    Bytes longer = b.bytes();
    // The 7232 extra bytes must not be counted: 7232 * 0xEE is 0x80 modulo 256, so including them
    // would shift the needed checksum by 0x80.
    longer.resize(40000, 0xEE);
    ASSERT_TRUE(fx::WriteBytes(in, longer));
    fx::RunResult r = fx::RunCliLine("checksum --json '" + in + "'");
    // Reporting a wrong checksum is still a success; the verdict is in the ok field, not in the
    // exit status.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["stored"], 0);
    EXPECT_EQ(j["needed"], fixed[32767]);
    EXPECT_FALSE(j["ok"].get<bool>());
    r = fx::RunCliLine("checksum '" + in + "' --fix -o '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(out), fixed);  // exactly the image's 32768 bytes
    // --fix needs an explicit output path; without -o the command fails.
    EXPECT_NE(fx::RunCliLine("checksum '" + in + "' --fix").status, 0);
}
