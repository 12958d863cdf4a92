// tarnell-cli's info lines in a code page: info --codepage decodes them, set --codepage
// encodes text in it (--info1/--info2 and the edits' lines), refusing what it cannot show.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::kInfo1;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

namespace {

// "Привет" and "Мир" in code page 866.
const std::vector<uint8_t> kPrivet = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2};
const std::vector<uint8_t> kMir = {0x8C, 0xA8, 0xE0};
const char* kPrivetText = "\u041F\u0440\u0438\u0432\u0435\u0442";

// An image whose area 1 holds the two cp866 lines (6 + 3 and 3 + 3 bytes: 15 of its 22).
std::string Cyrillic(TempDir& d) {
    std::vector<uint8_t> area(kPrivet);
    area.insert(area.end(), {0x0D, 0x0A, 0x00});
    area.insert(area.end(), kMir.begin(), kMir.end());
    area.insert(area.end(), {0x0D, 0x0A, 0x00});
    area.resize(22, 0x00);
    area.push_back(0x00);
    for (char c : std::string("Hello\r\n")) area.push_back(static_cast<uint8_t>(c));
    area.push_back(0x00);
    for (char c : std::string("World!\r\n")) area.push_back(static_cast<uint8_t>(c));
    area.push_back(0x00);
    for (char c : std::string(".0MB")) area.push_back(static_cast<uint8_t>(c));
    const std::string rom = d.file("cyr.rom");
    ImageBuilder::GeForce2().infoArea(area, 22).fixChecksum().writeFile(rom);
    return rom;
}

std::vector<uint8_t> Area1(const std::string& rom, size_t n) {
    const std::vector<uint8_t> b = ReadBytes(rom);
    return std::vector<uint8_t>(b.begin() + kInfo1, b.begin() + kInfo1 + static_cast<long>(n));
}

}  // namespace

TEST(CliCodePage, InfoDecodesTheLinesInTheCodePage) {
    TempDir d;
    const std::string rom = Cyrillic(d);
    auto r = RunProgram(TARNELL_CLI, {"info", "--codepage", "866", "--json", rom});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["info"]["area1"]["lines"], nlohmann::json::array({kPrivetText, "\u041C\u0438\u0440"}));
    EXPECT_EQ(j["info"]["area2"]["lines"], nlohmann::json::array({"Hello", "World!"}));
    // The text form and the default: code page 437 as before.
    r = RunProgram(TARNELL_CLI, {"info", "--codepage", "866", rom});
    EXPECT_NE(r.out.find(std::string("| ") + kPrivetText), std::string::npos) << r.out;
    r = RunProgram(TARNELL_CLI, {"info", "--json", rom});
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["info"]["area1"]["lines"][0], "\u00C5\u03B1\u00BF\u00F3\u00D1\u0393");  // the same bytes in 437
    // A code page the program carries no table for is a usage error that lists those it has.
    r = RunProgram(TARNELL_CLI, {"info", "--codepage", "808", rom});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("437, 737"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(CliCodePage, SetEncodesTheTextInTheCodePage) {
    TempDir d;
    const std::string rom = d.file("a.rom"), out = d.file("out.rom"), txt = d.file("cyr.txt");
    ImageBuilder::GeForce2().fixChecksum().writeFile(rom);
    WriteBytes(txt, {0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8, 0xD0, 0xB2, 0xD0, 0xB5, 0xD1, 0x82, '\n',
                     0xD0, 0x9C, 0xD0, 0xB8, 0xD1, 0x80, '\r', '\n'});
    auto r = RunProgram(TARNELL_CLI, {"set", rom, "--info1", txt, "--codepage", "866", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> want(kPrivet);
    want.insert(want.end(), {0x0D, 0x0A, 0x00});
    want.insert(want.end(), kMir.begin(), kMir.end());
    want.insert(want.end(), {0x0D, 0x0A, 0x00});
    want.resize(22, 0x00);
    EXPECT_EQ(Area1(out, 22), want);
    // What info --codepage gives, set --codepage takes back unchanged, by the edits too.
    const std::string edits = d.file("edits.json");
    r = RunProgram(TARNELL_CLI, {"info", "--codepage", "866", "--json", out});
    WriteBytes(edits, std::vector<uint8_t>(r.out.begin(), r.out.end()));
    const std::string again = d.file("again.rom");
    r = RunProgram(TARNELL_CLI, {"set", out, "--edits", edits, "--codepage", "866", "-o", again});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(again), ReadBytes(out));
    // Edits in another code page's script.
    WriteBytes(edits, {});
    const std::string json = R"({"info": {"area1": {"lines": ["\u0393\u03b5\u03b9\u03ac"]}}})";
    WriteBytes(edits, std::vector<uint8_t>(json.begin(), json.end()));
    r = RunProgram(TARNELL_CLI, {"set", rom, "--edits", edits, "--codepage", "869", "-o", again});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Area1(again, 7), (std::vector<uint8_t>{0xA6, 0xDE, 0xE3, 0x9B, 0x0D, 0x0A, 0x00}));  // as iconv -t CP869
}

TEST(CliCodePage, ACharacterOutsideTheCodePageIsRefusedAndNothingWritten) {
    TempDir d;
    const std::string rom = d.file("a.rom"), out = d.file("out.rom"), txt = d.file("bad.txt");
    ImageBuilder::GeForce2().fixChecksum().writeFile(rom);
    const std::string text = "OK\nAb\u20ACc\n";  // the euro sign: not in 866
    WriteBytes(txt, std::vector<uint8_t>(text.begin(), text.end()));
    auto r = RunProgram(TARNELL_CLI, {"set", rom, "--info1", txt, "--codepage", "866", "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Line 2 of info strings in first area holds a character that code page 866 cannot show! "
                         "(column 3: \"\u20AC\", U+20AC)"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // The edits name the line's key.
    const std::string edits = d.file("edits.json");
    const std::string json = R"({"info": {"area2": {"lines": ["x", "\u00e9"]}}})";
    WriteBytes(edits, std::vector<uint8_t>(json.begin(), json.end()));
    r = RunProgram(TARNELL_CLI, {"set", rom, "--edits", edits, "--codepage", "866", "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("info.area2.lines[1]"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("code page 866 cannot show! (column 1: \"\u00E9\", U+00E9)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // In 437 the same é is a character of the code page.
    r = RunProgram(TARNELL_CLI, {"set", rom, "--edits", edits, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
}

// 850 shows both 0x14 and 0xF4 as a pilcrow: text given back unchanged keeps each byte, a
// pilcrow typed anew is the code page's own 0xF4.
TEST(CliCodePage, TextGivenBackUnchangedKeepsBytesThatLookAlike) {
    TempDir d;
    std::vector<uint8_t> area = {0x14, 0xF4, 0x0D, 0x0A, 0x00};
    area.resize(22, 0x00);
    const std::string rom = d.file("a.rom"), out = d.file("out.rom"), txt = d.file("t.txt");
    ImageBuilder::GeForce2().infoArea(area, 22).fixChecksum().writeFile(rom);
    auto r = RunProgram(TARNELL_CLI, {"info", "--codepage", "850", "--json", rom});
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["info"]["area1"]["lines"][0], "\u00B6\u00B6");
    const std::string text = "\u00B6\u00B6\n\u00B6\n";
    WriteBytes(txt, std::vector<uint8_t>(text.begin(), text.end()));
    r = RunProgram(TARNELL_CLI, {"set", rom, "--info1", txt, "--codepage", "850", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Area1(out, 9), (std::vector<uint8_t>{0x14, 0xF4, 0x0D, 0x0A, 0x00, 0xF4, 0x0D, 0x0A, 0x00}));
}
