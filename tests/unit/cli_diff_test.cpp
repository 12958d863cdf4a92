// tarnell-cli diff over a table of image pairs, run as a user runs it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;

namespace {

struct DiffCase {
    const char* name = "";
    std::function<ImageBuilder()> a{}, b{};
    int status = 0;
    // Expected keys of the differing fields, in order, with B's value of the first one.
    std::vector<std::string> keys{};
    std::string firstB{};
    // Expected per-height font codes, other byte ranges (as text) and notes (substrings).
    std::vector<std::pair<int, std::vector<int>>> fonts{};
    std::vector<std::string> other{};
    bool checksum = false;
    std::vector<std::string> notes{};
    // Images of different generations differ in many bytes: only what is named below is checked.
    bool loose = false;
};

ImageBuilder Gf2() { return ImageBuilder::GeForce2(true); }

std::vector<DiffCase> Cases() {
    std::vector<DiffCase> v;
    v.push_back({.name = "same bytes", .a = Gf2, .b = Gf2, .status = 0});
    v.push_back({.name = "device id", .a = Gf2, .b = [] { return Gf2().device(0x0151); }, .status = 1,
                 .keys = {"device_id"}, .firstB = "0x0151"});
    v.push_back({.name = "identification word", .a = Gf2, .b = [] { return Gf2().put16(0x56, 0xBEEF); }, .status = 1,
                 .keys = {"id_words[1]"}, .firstB = "0xBEEF"});
    v.push_back({.name = "version", .a = Gf2, .b = [] { return Gf2().version(1, 2, 3, 4); }, .status = 1,
                 .keys = {"version"}, .firstB = "4.03.02.01"});
    v.push_back({.name = "image flag", .a = Gf2, .b = [] { return Gf2().imageFlag(1); }, .status = 1,
                 .keys = {"image_flag"}, .firstB = "1"});
    v.push_back({.name = "selector", .a = Gf2, .b = [] { return Gf2().selectorWord(0x0C00); }, .status = 1,
                 .keys = {"memory_type_selector"}, .firstB = "0"});
    v.push_back({.name = "core clock", .a = Gf2, .b = [] { return Gf2().put16(fx::kCoreListHdr + 12 + 2 * 3, 21050); },
                 .status = 1, .keys = {"groups[3].core_mhz"}, .firstB = "210.50 MHz"});
    v.push_back({.name = "memory clock", .a = Gf2,
                 .b = [] { return Gf2().put16(fx::kMemListHdr + 12 + 2 * 15, 18000); }, .status = 1,
                 .keys = {"groups[15].mem_mhz"}, .firstB = "180.00 MHz"});
    v.push_back({.name = "memory type", .a = Gf2, .b = [] { return Gf2().put16(fx::kMemInit + 66 * 2, 0x1234); },
                 .status = 1, .keys = {"groups[2].mem_type"}, .firstB = "0x1234"});
    // The older layout keeps the clocks in the records as well: both are the one field.
    v.push_back({.name = "older-layout clock in list and record", .a = [] { return ImageBuilder::GeForce2(false); },
                 .b = [] {
                     return ImageBuilder::GeForce2(false).put16(fx::kCoreListHdr + 12, 21000).put16(fx::kMemInit + 4, 21000);
                 },
                 .status = 1, .keys = {"groups[0].core_mhz"}, .firstB = "210.00 MHz"});
    v.push_back({.name = "info line", .a = Gf2, .b = [] { return Gf2().putBytes(fx::kInfo1 + 23, {'J'}); },
                 .status = 1, .keys = {"info.area2.lines[0]"}, .firstB = "\"Jello\""});
    v.push_back({.name = "font replaced", .a = Gf2,
                 .b = [] {
                     return Gf2()
                         .putBytes(fx::kFontBlock + 0x41 * 8, {0xFF, 0xFF})
                         .put8(fx::kFontBlock + 0x42 * 8 + 7, 0x55)
                         .put8(fx::kFontBlock + 0x1600 + 0x7F * 16 + 15, 0x01);
                 },
                 .status = 1, .fonts = {{8, {0x41, 0x42}}, {16, {0x7F}}}});
    v.push_back({.name = "checksum byte only", .a = Gf2, .b = [] { return Gf2().put8(32767, 0x00); }, .status = 1,
                 .checksum = true});
    v.push_back({.name = "other bytes", .a = Gf2,
                 .b = [] {
                     ImageBuilder b = Gf2();
                     for (int i = 0x1234; i <= 0x1240; ++i) b.put8(i, 0xA5);
                     return b.put8(0x6000, 0x77);
                 },
                 .status = 1, .other = {"0x1234–0x1240, 13 bytes", "0x6000, 1 byte"}});
    v.push_back({.name = "different generation", .a = Gf2,
                 .b = [] { return ImageBuilder::GeForce3(); }, .status = 1,
                 .notes = {"generations differ: A is a GeForce2 image, B a GeForce3"}, .loose = true});
    v.push_back({.name = "different length", .a = Gf2,
                 .b = [] {
                     ImageBuilder b = Gf2();
                     b.put8(0x7FFF, 0).put8(0xFFFF, 0).lengthByte(128);
                     return b;
                 },
                 .status = 1, .keys = {"size"}, .firstB = "65,536 bytes", .checksum = true,
                 .notes = {"lengths differ: A has 32,768 bytes, B 65,536; compared as far as both go (0x0000–0x7FFF); "
                           "0x8000–0xFFFF, 32,768 bytes only in B"}});
    v.push_back({.name = "not an image", .a = Gf2, .b = [] { return Gf2().put8(0, 0x00); }, .status = 1,
                 .other = {"0x0000, 1 byte"},
                 .notes = {"B is not a supported image (it does not begin with the bytes 55 AA)"}});
    return v;
}

}  // namespace

TEST(CliDiff, TableOfImagePairs) {
    TempDir t;
    for (const DiffCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string a = t.file("a.rom"), b = t.file("b.rom");
        ASSERT_TRUE(c.a().writeFile(a));
        ASSERT_TRUE(c.b().writeFile(b));
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--json"});
        ASSERT_EQ(r.status, c.status) << r.err << r.out;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["same"].get<bool>(), c.status == 0);
        std::vector<std::string> keys{};
        for (const auto& f : j["fields"]) keys.push_back(f["key"]);
        if (!c.loose) {
            EXPECT_EQ(keys, c.keys);
        } else {
            // Both hold: compared. One holds: named as such.
            bool device = false, onlyInA = false;
            for (const auto& f : j["fields"]) {
                if (f["key"] == "device_id") device = f["a"] == "0x0150" && f["b"] == "0x0200";
                if (f["key"] == "groups[1].mem_mhz") onlyInA = f["a"] == "166.01 MHz" && f["b"].is_null();
            }
            EXPECT_TRUE(device && onlyInA) << r.out;
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "groups[0].core_mhz"), 0) << "same value in both";
        }
        if (!c.keys.empty()) {
            EXPECT_EQ(j["fields"][0]["b"], c.firstB);
        }
        std::vector<std::pair<int, std::vector<int>>> fonts;
        for (const auto& f : j["fonts"]) fonts.push_back({f["height"], f["codes"].get<std::vector<int>>()});
        EXPECT_EQ(fonts, c.fonts);
        std::vector<std::string> other;
        for (const auto& o : j["other_bytes"]) other.push_back(o["text"]);
        if (!c.loose) {
            EXPECT_EQ(other, c.other);
            EXPECT_EQ(j["checksum_differs"].get<bool>(), c.checksum);
        }
        const std::vector<std::string> notes = j["notes"];
        ASSERT_EQ(notes.size(), c.notes.size()) << r.out;
        for (size_t k = 0; k < notes.size(); ++k) EXPECT_NE(notes[k].find(c.notes[k]), std::string::npos) << notes[k];

        // The text form gives the same status and names the same things.
        const fx::RunResult text = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
        EXPECT_EQ(text.status, c.status);
        for (const std::string& o : c.other) EXPECT_NE(text.out.find("other bytes: " + o), std::string::npos) << text.out;
        for (const auto& f : j["fields"]) EXPECT_NE(text.out.find(f["label"].get<std::string>() + ":"), std::string::npos);
    }
}

TEST(CliDiff, TextSaysWhatAUserReads) {
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    ASSERT_TRUE(Gf2().put16(fx::kCoreListHdr + 12 + 2, 21050).fixChecksum().writeFile(b));
    const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("group 1 core clock: A 200.01 MHz, B 210.50 MHz\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("checksum byte: A 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("at 0x7FFF (right)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("other bytes"), std::string::npos) << r.out;

    ASSERT_TRUE(Gf2().writeFile(b));
    const fx::RunResult same = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(same.status, 0);
    EXPECT_NE(same.out.find("The two files are the same, byte for byte."), std::string::npos) << same.out;

    // A GeForce3 holds one memory clock; a GeForce2 sixteen: the others are named as held by one image only.
    ASSERT_TRUE(ImageBuilder::GeForce3().writeFile(b));
    const fx::RunResult gen = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(gen.status, 1);
    EXPECT_NE(gen.out.find("group 2 memory clock: only in A (166.02 MHz); B does not hold it\n"), std::string::npos)
        << gen.out;
    EXPECT_NE(gen.out.find("group 2 memory type: only in A (0x0022); B does not hold it\n"), std::string::npos);
}

TEST(CliDiff, AFileThatCannotBeReadGivesTwo) {
    TempDir t;
    const std::string a = t.file("a.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", a, t.file("missing.rom")},
                                                 std::vector<std::string>{"diff", t.path(), a}}) {
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("tarnell-cli: "), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}
