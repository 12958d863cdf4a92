// tarnell-cli diff over a table of image pairs, run as a user runs it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;

namespace {

// One row of the table: how to build files A and B and what diff must report on them. Rows name
// just the members they need, and the defaults stand for "nothing of this kind expected".
// Designated initializers must follow the order of declaration, so a new member has to be placed
// where the rows can name it in order.
struct DiffCase {
    const char* name = "";
    std::function<ImageBuilder()> a{}, b{};
    int status = 0;
    // Expected keys of the differing fields, in order (one by one, as --all lists them), with
    // B's value of the first one and where B holds it.
    std::vector<std::string> keys{};
    // Compared with the first field only, and only when keys is not empty. A field B lacks is null
    // in the JSON and is compared as an empty string.
    std::string firstB{};
    // A negative offset means that the place is not checked; otherwise offset and length are
    // compared with the first place listed for the first field in B.
    int firstAt = -1, firstLength = 0;
    // Expected per-height font codes, other byte ranges (as text) and notes (substrings).
    std::vector<std::pair<int, std::vector<int>>> fonts{};
    // Compared with the JSON's list whole and in order, unlike the notes, where a part of each
    // text is enough.
    std::vector<std::string> other{};
    bool checksum = false;
    std::vector<std::string> notes{};
    // Images of different generations differ in many bytes: only what is named below is checked.
    bool loose = false;
    // A file cut short: its first bytes only (0: whole).
    size_t cutA = 0, cutB = 0;
};

// The base of nearly all pairs. The argument chooses the newer layout; the older one, with false,
// also keeps clocks in the memory records.
ImageBuilder Gf2() { return ImageBuilder::GeForce2(true); }

// Info area 1 at 0x7FE0, so that area 2's second line runs over the image's last byte (the
// checksum byte, 0x7FFF) and ends past it, in the file's bytes behind the image.
ImageBuilder InfoOverTheChecksum() {
    // Each string takes its characters, CR, LF and a 0. From 0x7FE0 the first fills 13 bytes,
    // "Hello" the 8 bytes from 0x7FED, and the third begins at 0x7FF5, which makes 0x7FFF its
    // eleventh byte.
    std::vector<uint8_t> area;
    for (const char* s : {"ABCDEFGHIJ\r\n", "Hello\r\n", "XXXXXXXXXXX\r\n"}) {
        area.insert(area.end(), s, s + std::char_traits<char>::length(s));
        area.push_back(0);
    }
    for (char c : std::string(".0MB")) area.push_back(static_cast<uint8_t>(c));
    // The checksum is fixed last, because the info area has just written text over the checksum
    // byte.
    return Gf2().infoArea(area, 12, 0x7FE0).fixChecksum();
}

// The builder's bytes, cut to their first `cut` (0: all).
bool WriteCut(const ImageBuilder& b, size_t cut, const std::string& path) {
    // Works on a copy of the bytes, so the builder itself stays whole.
    std::vector<uint8_t> bytes = b.bytes();
    // The minimum keeps resize from lengthening the file with zeros. A cut at 0x3000 shows what
    // the notes count: the font block is at 0x2000 and its 14-row font at 0x2800, so 2048 / 14
    // leaves 146 whole glyphs, and codes from 0x92 on, 110 of them, cannot be compared.
    if (cut > 0) bytes.resize(std::min(cut, bytes.size()));
    return fx::WriteBytes(path, bytes);
}

// Builds the table anew at each call. A row usually changes one thing in the base image, so that
// its expected list shows both that the change is named and that nothing else is reported with it.
std::vector<DiffCase> Cases() {
    std::vector<DiffCase> v;
    v.push_back({.name = "same bytes", .a = Gf2, .b = Gf2, .status = 0});
    v.push_back({.name = "device id", .a = Gf2, .b = [] { return Gf2().device(0x0151); }, .status = 1,
                 .keys = {"device_id"}, .firstB = "0x0151", .firstAt = fx::kPciData + 6, .firstLength = 2});
    v.push_back({.name = "identification word", .a = Gf2, .b = [] { return Gf2().put16(0x56, 0xBEEF); }, .status = 1,
                 .keys = {"id_words[1]"}, .firstB = "0xBEEF", .firstAt = 0x56, .firstLength = 2});
    // The four numbers read back in reverse order, the last three as two digits each: 1, 2, 3, 4
    // is shown as 4.03.02.01.
    v.push_back({.name = "version", .a = Gf2, .b = [] { return Gf2().version(1, 2, 3, 4); }, .status = 1,
                 .keys = {"version"}, .firstB = "4.03.02.01", .firstAt = 0x7C, .firstLength = 4});
    v.push_back({.name = "image flag", .a = Gf2, .b = [] { return Gf2().imageFlag(1); }, .status = 1,
                 .keys = {"image_flag"}, .firstB = "1", .firstAt = 0x48, .firstLength = 1});
    v.push_back({.name = "selector", .a = Gf2, .b = [] { return Gf2().selectorWord(0x0C00); }, .status = 1,
                 .keys = {"memory_type_selector"}, .firstB = "0", .firstAt = fx::kGenInit + 0x12, .firstLength = 4});
    // Clock words count hundredths of a MHz, so 21050 reads as 210.50 MHz. The list has a 12-byte
    // header and then two bytes a group, which puts group 3 at offset 12 + 6.
    v.push_back({.name = "core clock", .a = Gf2, .b = [] { return Gf2().put16(fx::kCoreListHdr + 12 + 2 * 3, 21050); },
                 .status = 1, .keys = {"groups[3].core_mhz"}, .firstB = "210.50 MHz",
                 .firstAt = fx::kCoreListHdr + 12 + 6, .firstLength = 2});
    v.push_back({.name = "memory clock", .a = Gf2,
                 .b = [] { return Gf2().put16(fx::kMemListHdr + 12 + 2 * 15, 18000); }, .status = 1,
                 .keys = {"groups[15].mem_mhz"}, .firstB = "180.00 MHz", .firstAt = fx::kMemListHdr + 12 + 30,
                 .firstLength = 2});
    // The memory records are 66 bytes apart and begin with the type word, so group 2 has its type
    // at offset 132.
    v.push_back({.name = "memory type", .a = Gf2, .b = [] { return Gf2().put16(fx::kMemInit + 66 * 2, 0x1234); },
                 .status = 1, .keys = {"groups[2].mem_type"}, .firstB = "0x1234", .firstAt = fx::kMemInit + 132,
                 .firstLength = 2});
    // The older layout keeps the clocks in the records as well: both are the one field.
    v.push_back({.name = "older-layout clock in list and record", .a = [] { return ImageBuilder::GeForce2(false); },
                 .b = [] {
                     // The same value goes into the clock list and into the word at offset 4 of
                     // the first record. One key is expected for the two changes, not two.
                     return ImageBuilder::GeForce2(false).put16(fx::kCoreListHdr + 12, 21000).put16(fx::kMemInit + 4, 21000);
                 },
                 .status = 1, .keys = {"groups[0].core_mhz"}, .firstB = "210.00 MHz"});
    // Area 2 starts 23 bytes after area 1: 22 bytes of text and a 0. Its first line is reported
    // with its line end and closing 0, 5 + 2 + 1 = 8 bytes, though a single letter changed.
    v.push_back({.name = "info line", .a = Gf2, .b = [] { return Gf2().putBytes(fx::kInfo1 + 23, {'J'}); },
                 .status = 1, .keys = {"info.area2.lines[0]"}, .firstB = "\"Jello\"", .firstAt = fx::kInfo1 + 23,
                 .firstLength = 8});
    v.push_back({.name = "font replaced", .a = Gf2,
                 .b = [] {
                     // Two changed rows in glyph 0x41 must still give its code once. The other two
                     // changes touch the last row of a glyph, where a wrong division by the glyph
                     // height would name the next code.
                     return Gf2()
                         .putBytes(fx::kFontBlock + 0x41 * 8, {0xFF, 0xFF})
                         .put8(fx::kFontBlock + 0x42 * 8 + 7, 0x55)
                         .put8(fx::kFontBlock + 0x1600 + 0x7F * 16 + 15, 0x01);
                 },
                 .status = 1, .fonts = {{8, {0x41, 0x42}}, {16, {0x7F}}}});
    // Offset 32767 is 0x7FFF, the image's last byte. The row expects no other bytes, so the
    // checksum byte must not be told a second time as an unnamed one.
    v.push_back({.name = "checksum byte only", .a = Gf2, .b = [] { return Gf2().put8(32767, 0x00); }, .status = 1,
                 .checksum = true});
    v.push_back({.name = "other bytes", .a = Gf2,
                 .b = [] {
                     ImageBuilder b = Gf2();
                     // Both ends are included: 0x1240 - 0x1234 + 1 = 13 bytes, which must read as
                     // one range.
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
                     // Writing at 0xFFFF makes the file 65,536 bytes long, and the length byte
                     // must agree with that: it counts units of 512 bytes, and 128 * 512 = 65,536.
                     b.put8(0x7FFF, 0).put8(0xFFFF, 0).lengthByte(128);
                     return b;
                 },
                 .status = 1, .keys = {"size"}, .firstB = "65,536 bytes", .checksum = true,
                 .notes = {"lengths differ: A has 32,768 bytes, B 65,536; compared as far as both go (0x0000–0x7FFF); "
                           "0x8000–0xFFFF, 32,768 bytes only in B"}});
    // A file cut short: fonts and the checksum byte compared only as far as both files go, and
    // what lies past the shorter one's end is named as not compared.
    v.push_back({.name = "B cut short inside its fonts", .a = Gf2, .b = Gf2, .status = 1, .keys = {"alt_table_14"},
                 .notes = {"lengths differ: A has 32,768 bytes, B 12,288; compared as far as both go (0x0000–0x2FFF); "
                           "0x3000–0x7FFF, 20,480 bytes only in A",
                           "14-row font: codes 0x92–0xFF (110 codes) not compared: they lie past the end of B's file "
                           "(12,288 bytes)",
                           "16-row font: codes 0x00–0xFF (256 codes) not compared: they lie past the end of B's file "
                           "(12,288 bytes)",
                           "checksum byte (B's at 0x7FFF) not compared: past the end of B's file (12,288 bytes)"},
                 .cutB = 0x3000});
    // The cut at 30,000 bytes lies behind the fonts but before 0x7FFF. The changed glyph must
    // therefore still be found, while the checksum byte is reported as not compared.
    v.push_back({.name = "A cut short before its checksum byte, a glyph changed", .a = Gf2,
                 .b = [] { return Gf2().put8(fx::kFontBlock + 0x41 * 8 + 3, 0x00); }, .status = 1,
                 .fonts = {{8, {0x41}}},
                 .notes = {"lengths differ: A has 30,000 bytes, B 32,768",
                           "checksum byte (A's at 0x7FFF) not compared: past the end of A's file (30,000 bytes)"},
                 .cutA = 30000});
    // The last glyph of the 16-row font cut in two: its first bytes are other bytes.
    v.push_back({.name = "A cut inside a glyph", .a = Gf2,
                 .b = [] { return Gf2().put8(fx::kFontBlock + 0x1600 + 0xFF * 16, 0x11); }, .status = 1,
                 .keys = {"alt_table_14"}, .firstB = "codes 0x1D, 0x22, 0x2B, 0x2D, 0x4D (5 codes)",
                 .other = {"0x45F0, 1 byte"},
                 .notes = {"lengths differ: A has 17,912 bytes", "16-row font: codes 0xFF (1 code) not compared",
                           "checksum byte (A's at 0x7FFF) not compared"},
                 .cutA = fx::kFontBlock + 0x1600 + 0xFF * 16 + 8});
    // Area 2 runs over the checksum byte: the byte is told once, as the checksum byte.
    v.push_back({.name = "checksum byte inside info area 2", .a = InfoOverTheChecksum,
                 .b = [] {
                     ImageBuilder b = InfoOverTheChecksum();
                     // An exclusive or with a nonzero value is sure to change the byte, whatever
                     // checksum the builder arrived at.
                     return b.put8(0x7FFF, static_cast<uint8_t>(b.bytes()[0x7FFF] ^ 0x21));
                 },
                 .status = 1, .checksum = true});
    // Without its first signature byte B cannot be decoded, so the difference is given as the two
    // signature bytes, with a note on which file is at fault.
    v.push_back({.name = "not an image", .a = Gf2, .b = [] { return Gf2().put8(0, 0x00); }, .status = 1,
                 .keys = {"signature"}, .firstB = "00 AA", .firstAt = 0, .firstLength = 2,
                 .notes = {"B is not a supported image (it does not begin with the bytes 55 AA)"}});
    // The structures the decode follows, each named where it lies.
    v.push_back({.name = "PCI data structure moved", .a = Gf2,
                 .b = [] { return Gf2().putBytes(0x180, {'P', 'C', 'I', 'R', 0xDE, 0x10, 0x50, 0x01}).pciAt(0x180); },
                 .status = 1, .keys = {"pci_pointer"}, .firstB = "0x0180", .firstAt = 0x18, .firstLength = 2,
                 .other = {"0x0180–0x0187, 8 bytes"}});
    v.push_back({.name = "PCI vendor id", .a = Gf2, .b = [] { return Gf2().put16(fx::kPciData + 4, 0x10DF); },
                 .status = 1, .keys = {"pci.vendor_id"}, .firstB = "0x10DF", .firstAt = fx::kPciData + 4,
                 .firstLength = 2});
    v.push_back({.name = "PCI signature", .a = Gf2, .b = [] { return Gf2().put8(fx::kPciData + 3, 'X'); },
                 .status = 1, .keys = {"pci.signature"}, .firstB = "\"PCIX\"", .firstAt = fx::kPciData,
                 .firstLength = 4});
    // The class code is stored low byte first in three bytes from 0x0D. Changing the one at 0x0F
    // therefore changes the highest pair of digits, giving 0x030000.
    v.push_back({.name = "PCI class code", .a = Gf2, .b = [] { return Gf2().put8(fx::kPciData + 0x0F, 0x03); },
                 .status = 1, .keys = {"pci.class_code"}, .firstB = "0x030000", .firstAt = fx::kPciData + 0x0D,
                 .firstLength = 3});
    // This length too counts units of 512 bytes: 64 * 512 = 32,768.
    v.push_back({.name = "PCI image length", .a = Gf2, .b = [] { return Gf2().put16(fx::kPciData + 0x10, 64); },
                 .status = 1, .keys = {"pci.image_length"}, .firstB = "64 (32,768 bytes)",
                 .firstAt = fx::kPciData + 0x10, .firstLength = 2});
    v.push_back({.name = "PCI indicator", .a = Gf2, .b = [] { return Gf2().put8(fx::kPciData + 0x15, 0x80); },
                 .status = 1, .keys = {"pci.indicator"}, .firstB = "0x80", .firstAt = fx::kPciData + 0x15,
                 .firstLength = 1});
    v.push_back({.name = "layout bytes", .a = Gf2, .b = [] { return Gf2().layout(5, 12); }, .status = 1,
                 .keys = {"config.layout_bytes"}, .firstB = "5/12 (newer layout)", .firstAt = 0x77, .firstLength = 2});
    // Pointers of this table are given by their offset from 0x72, here 0x72 + 0x12 = 0x84; what is
    // reported is the pointer's own place, not the one it points to.
    v.push_back({.name = "general init table pointer", .a = Gf2, .b = [] { return Gf2().genInitAt(0x220); },
                 .status = 1, .keys = {"config.gen_init_pointer"}, .firstB = "0x0220", .firstAt = 0x72 + 0x12,
                 .firstLength = 2});
    // The OEM string now begins one byte on: the identification line and the pointer differ.
    v.push_back({.name = "string pointer", .a = Gf2,
                 .b = [] { return Gf2().put16(0x72 + 0x2C, fx::kStrings + 1); }, .status = 1,
                 .keys = {"ident", "config.oem_pointer"},
                 .firstB = "\"OEM:VIDIA, Vendor:Tarnell Labs, Product:Test Board, Rev A\"", .firstAt = fx::kStrings + 1,
                 .firstLength = 6});
    // The pointer holds one less than the address of the word, 0x07AF for a word at 0x07B0. No
    // clock is among the expected keys, so the value read through the moved pointer must be the
    // same as A's; the word's new bytes count as other bytes.
    v.push_back({.name = "GeForce3 memory clock word pointer", .a = [] { return ImageBuilder::GeForce3(); },
                 .b = [] { return ImageBuilder::GeForce3().gf3MemWord(11500, 0x7B0); }, .status = 1,
                 .keys = {"config.gf3_mem_pointer"}, .firstB = "0x07AF", .firstAt = 0x72 + 0x73, .firstLength = 2,
                 .other = {"0x07B0–0x07B1, 2 bytes"}});
    // A header is one field of 12 bytes, shown in full, even if one byte of it differs; here the
    // fifth became 01.
    v.push_back({.name = "core clock list header", .a = Gf2, .b = [] { return Gf2().put8(fx::kCoreListHdr + 4, 0x01); },
                 .status = 1, .keys = {"core_list_header"}, .firstB = "34 D4 03 3C 01 00 00 00 00 05 68 00",
                 .firstAt = fx::kCoreListHdr, .firstLength = 12});
    v.push_back({.name = "memory clock list header", .a = Gf2,
                 .b = [] { return Gf2().put8(fx::kMemListHdr + 7, 0x02); }, .status = 1, .keys = {"mem_list_header"},
                 .firstB = "34 D4 03 3C 00 00 00 02 04 05 68 00", .firstAt = fx::kMemListHdr, .firstLength = 12});
    // A shorter first string: the second now begins a byte sooner, and the area's layout says so.
    // The newer layout's record words that the window does not show.
    v.push_back({.name = "record clock word", .a = Gf2, .b = [] { return Gf2().put16(fx::kMemInit + 66 * 5 + 4, 12345); },
                 .status = 1, .keys = {"groups[5].record_core_word"}, .firstB = "123.45 MHz",
                 .firstAt = fx::kMemInit + 66 * 5 + 4, .firstLength = 2});
    v.push_back({.name = "info area layout", .a = Gf2,
                 .b = [] {
                     // The new contents fill the area's 22 bytes exactly: 6 for the first string,
                     // 9 for the second, and 7 zeros. The second line keeps its text and only
                     // moves, so the area's layout is reported and not that line.
                     return Gf2().putBytes(fx::kInfo1, {'A', 'B', 'C', 0x0D, 0x0A, 0, 'K', 'L', 'M', 'N', 'O', 'P', 0x0D,
                                                        0x0A, 0, 0, 0, 0, 0, 0, 0, 0});
                 },
                 .status = 1, .keys = {"info.area1.lines[0]", "info.area1.layout"}, .firstB = "\"ABC\"",
                 .firstAt = fx::kInfo1, .firstLength = 6});
    // Offset 40 is where the marker begins: 23 for area 2, 8 bytes for its first string and 9 for
    // "World!". The four bytes written are the marker moved on by one place.
    v.push_back({.name = "info end marker", .a = Gf2, .b = [] { return Gf2().putBytes(fx::kInfo1 + 40, {0, '.', '0', 'M'}); },
                 .status = 1, .keys = {"info.end_marker"}, .firstB = "00 2E 30 4D", .firstAt = fx::kInfo1 + 40,
                 .firstLength = 4});
    // Rows of the entry of code 0x22 in the 14-row table; the 16-row table as the font command leaves it.
    v.push_back({.name = "alternate table rows", .a = Gf2,
                 .b = [] { return Gf2().put8(fx::kFontBlock + 0x2600 + 15 + 5, 0x7E); }, .status = 1,
                 .keys = {"alt_table_14"},
                 .firstB = "codes 0x1D, 0x22, 0x2B, 0x2D, 0x4D (5 codes); the rows of 0x22 (1 code) differ",
                 .firstAt = fx::kFontBlock + 0x2600, .firstLength = 76});
    v.push_back({.name = "alternate 16-row table blanked", .a = Gf2,
                 .b = [] {
                     ImageBuilder b = Gf2();
                     // The 16-row table comes after the 14-row one, which takes 5 * 15 entry bytes
                     // and a closing 0, 76 in all. Its own four entries have 17 bytes each, a code
                     // and 16 rows, hence 68. Zeroing them puts an end byte first, and an empty
                     // table is one byte long.
                     for (int i = 0; i < 68; ++i) b.put8(fx::kFontBlock + 0x2600 + 76 + i, 0);
                     return b;
                 },
                 .status = 1, .keys = {"alt_table_16"}, .firstB = "no entries", .firstAt = fx::kFontBlock + 0x2600 + 76,
                 .firstLength = 1});
    return v;
}

}  // namespace

// For each pair this runs diff three times: as JSON with every field listed singly, as plain text,
// and as text with --all. The JSON is checked against the table, and the text forms are then
// checked against the JSON, so that the two outputs cannot drift apart.
TEST(CliDiff, TableOfImagePairs) {
    TempDir t;
    for (const DiffCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string a = t.file("a.rom"), b = t.file("b.rom");
        ASSERT_TRUE(WriteCut(c.a(), c.cutA, a));
        ASSERT_TRUE(WriteCut(c.b(), c.cutB, b));
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--json", "--all"});
        // A wrong status ends the whole test, since an output that is not JSON would make the
        // parse below throw.
        ASSERT_EQ(r.status, c.status) << r.err << r.out;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["same"].get<bool>(), c.status == 0);
        std::vector<std::string> keys{};
        for (const auto& f : j["fields"]) keys.push_back(f["key"]);
        if (!c.loose) {
            // The comparison is of the whole list, so an extra, missing or misplaced field fails
            // as well.
            EXPECT_EQ(keys, c.keys);
        } else {
            // Both hold: compared. One holds: named as such.
            bool device = false, onlyInA = false;
            // Images of different generations give a long list; two of its fields stand for the
            // two kinds, one held by both images with differing values and one that B lacks, where
            // b is null.
            for (const auto& f : j["fields"]) {
                if (f["key"] == "device_id") device = f["a"] == "0x0150" && f["b"] == "0x0200";
                if (f["key"] == "groups[1].mem_mhz") onlyInA = f["a"] == "166.01 MHz" && f["b"].is_null();
            }
            EXPECT_TRUE(device && onlyInA) << r.out;
            // Equal values must not be listed, even when the two generations keep them in
            // different ways.
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "groups[0].core_mhz"), 0) << "same value in both";
        }
        if (!c.keys.empty()) {
            // (Empty: B does not hold the field.)
            EXPECT_EQ(j["fields"][0]["b"].is_null() ? std::string() : j["fields"][0]["b"].get<std::string>(), c.firstB);
            if (c.firstAt >= 0) {
                EXPECT_EQ(j["fields"][0]["at_b"][0]["offset"], c.firstAt) << r.out;
                EXPECT_EQ(j["fields"][0]["at_b"][0]["length"], c.firstLength) << r.out;
            }
        }
        std::vector<std::pair<int, std::vector<int>>> fonts;
        // The codes are converted to a vector so that the height and its full list of codes can be
        // compared as one value.
        for (const auto& f : j["fonts"]) fonts.push_back({f["height"], f["codes"].get<std::vector<int>>()});
        EXPECT_EQ(fonts, c.fonts);
        std::vector<std::string> other;
        for (const auto& o : j["other_bytes"]) other.push_back(o["text"]);
        if (!c.loose) {
            EXPECT_EQ(other, c.other);
            EXPECT_EQ(j["checksum_differs"].get<bool>(), c.checksum);
        }
        const std::vector<std::string> notes = j["notes"];
        // The counts must agree before the loop below uses the same index in both lists.
        ASSERT_EQ(notes.size(), c.notes.size()) << r.out;
        for (size_t k = 0; k < notes.size(); ++k) EXPECT_NE(notes[k].find(c.notes[k]), std::string::npos) << notes[k];

        // The text form gives the same status and names the same things.
        const fx::RunResult text = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
        EXPECT_EQ(text.status, c.status);
        for (const std::string& o : c.other) EXPECT_NE(text.out.find("other bytes: " + o), std::string::npos) << text.out;
        // Each field one by one with --all, its label and where it lies.
        const fx::RunResult all = fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--all"});
        for (const auto& f : j["fields"]) {
            const std::string label = f["label"].get<std::string>() + ":";
            EXPECT_NE(all.out.find(label), std::string::npos) << label << all.out;
            // Place is checked only where B holds the field and the row is an exact one; a field
            // missing in B has no place there.
            if (c.loose || f["at_b"].empty()) continue;
            char at[16];
            std::snprintf(at, sizeof at, "0x%04X", f["at_b"][0]["offset"].get<int>());
            const size_t line = all.out.find(label);
            // The search is limited to the text between the label and the next line break. The
            // same address on another field's line would otherwise pass for the right one.
            EXPECT_NE(all.out.substr(line, all.out.find('\n', line) - line).find(at), std::string::npos) << all.out;
        }
    }
}

// Checks the wording itself, with figures that can be worked out: group 1 is the second word of
// the list at 0x070C, so it lies at 0x070E, and 21050 reads as 210.50 MHz.
TEST(CliDiff, TextSaysWhatAUserReads) {
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    // The checksum is fixed after the clock is changed, so B's checksum byte is right and differs
    // from A's. That gives the text a second difference to report.
    ASSERT_TRUE(Gf2().put16(fx::kCoreListHdr + 12 + 2, 21050).fixChecksum().writeFile(b));
    const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("group 1 core clock: A 200.01 MHz, B 210.50 MHz (at 0x070E, 2 bytes)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("checksum byte: A 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("at 0x7FFF (right)"), std::string::npos) << r.out;
    // Both changes have names, so no line on unnamed bytes may appear.
    EXPECT_EQ(r.out.find("other bytes"), std::string::npos) << r.out;

    ASSERT_TRUE(Gf2().writeFile(b));
    const fx::RunResult same = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(same.status, 0);
    EXPECT_NE(same.out.find("The two files are the same, byte for byte."), std::string::npos) << same.out;

    // A GeForce3 holds one memory clock; a GeForce2 sixteen: the others are named as held by one image only.
    ASSERT_TRUE(ImageBuilder::GeForce3().writeFile(b));
    const fx::RunResult gen = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(gen.status, 1);
    // The plain form folds neighbouring groups into one line, so the line for group 2 alone has to
    // be sought with --all. Its clock is at 0x074C + 2 * 2 = 0x0750 and its type at 0x0240 + 2 *
    // 66 = 0x02C4.
    const fx::RunResult genAll = fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--all"});
    EXPECT_NE(genAll.out.find("group 2 memory clock: only in A (166.02 MHz, at 0x0750, 2 bytes); B does not hold it\n"),
              std::string::npos)
        << genAll.out;
    EXPECT_NE(genAll.out.find("group 2 memory type: only in A (0x0022, at 0x02C4, 2 bytes); B does not hold it\n"),
              std::string::npos);
}

TEST(CliDiff, AFileThatCannotBeReadGivesTwo) {
    TempDir t;
    const std::string a = t.file("a.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    // One call names a file that does not exist, the other a directory in place of A. Both must
    // give status 2, which keeps "could not compare" apart from the 1 of "they differ", and must
    // print nothing on standard output.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", a, t.file("missing.rom")},
                                                 std::vector<std::string>{"diff", t.path(), a}}) {
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("tarnell-cli: "), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

namespace {

// The lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    // The loop ends once the position reaches the text's length, so a closing line break adds no
    // empty line, and an empty text gives no lines at all. Callers that use back() need at least
    // one line.
    for (size_t at = 0; at < s.size();) {
        const size_t end = s.find('\n', at);
        // For a last line without a break, end is npos and the length comes out far too large;
        // substr cuts it to what is left, and the check below leaves the loop.
        v.push_back(s.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return v;
}

// Compares whole lines, which is stricter than a search in the text: anything added before or
// after the expected words fails.
bool HasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> v = Lines(text);
    return std::find(v.begin(), v.end(), line) != v.end();
}

// Writes one clock, in hundredths of a MHz, into the list entries of the named groups and leaves
// the rest as the base image has them. The groups need not be neighbours; numbers are not checked
// against the list's 16 entries.
ImageBuilder CoreClocks(std::initializer_list<int> groups, uint16_t word) {
    ImageBuilder b = Gf2();
    for (int g : groups) b.put16(fx::kCoreListHdr + 12 + 2 * g, word);
    return b;
}

}  // namespace

// The same field of several groups reads as one line with the least and greatest values
// (the groups may be apart); --all lists them one by one, in text and in JSON.
TEST(CliDiff, RepeatedChangesAcrossGroupsFold) {
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    struct Fold {
        std::vector<std::string> args;
        std::function<ImageBuilder()> b;
        std::string line;  // expected, whole
        // How many groups the line stands for, and so how many entries --all must give in its
        // place.
        int members;
    };
    // The second row has a gap and two values. Group 7 is set apart with 21010, so B shows
    // 210.00–210.10 MHz; groups 1 to 3 are 6 bytes in a row, while group 7 lies alone at 0x070C +
    // 14 = 0x071A.
    const std::vector<Fold> cases = {
        {{}, [] { return CoreClocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 23000); },
         "groups 0–15 core clock: A 200.00–200.15 MHz, B 230.00 MHz (at 0x070C, 32 bytes)", 16},
        {{}, [] { return CoreClocks({1, 2, 3, 7}, 21000).put16(fx::kCoreListHdr + 12 + 14, 21010); },
         "groups 1–3, 7 core clock: A 200.01–200.07 MHz, B 210.00–210.10 MHz (at 0x070E, 6 bytes; 0x071A, 2 bytes)",
         4},
        // Memory types live in records 66 bytes apart.
        {{},
         [] {
             ImageBuilder x = Gf2();
             // Sixteen records 66 bytes apart put the last type word at 0x0240 + 15 * 66 = 0x061E.
             // With so many separate places the line gives their number and the first and last
             // address instead of a list.
             for (int g = 0; g < 16; ++g) x.put16(fx::kMemInit + 66 * g, 0x0033);
             return x;
         },
         "groups 0–15 memory type: A 0x0020–0x002F, B 0x0033 (at 16 places of 2 bytes from 0x0240 to 0x061E)", 16},
    };
    for (const Fold& f : cases) {
        SCOPED_TRACE(f.line);
        ASSERT_TRUE(f.b().writeFile(b));
        const fx::RunResult text = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
        EXPECT_EQ(text.status, 1);
        EXPECT_TRUE(HasLine(text.out, f.line)) << text.out;
        const auto j = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--json"}).out);
        ASSERT_EQ(j["fields"].size(), 1u) << j.dump(1);
        EXPECT_EQ(j["fields"][0]["fields"].size(), static_cast<size_t>(f.members));
        EXPECT_EQ(j["fields"][0]["groups"].size(), static_cast<size_t>(f.members));
        int told = 0;
        // The byte count of a folded entry must be the sum of its members' counts, so that folding
        // hides no bytes.
        for (const auto& m : j["fields"][0]["fields"]) told += m["bytes"].get<int>();
        EXPECT_EQ(j["fields"][0]["bytes"].get<int>(), told);
        // One by one: a line and an entry for each group.
        const fx::RunResult all = fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--all"});
        const auto ja = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", a, b, "--json", "--all"}).out);
        EXPECT_EQ(ja["fields"].size(), static_cast<size_t>(f.members));
        // Folding replaces one line for each group by a single line and touches nothing else, so
        // the full listing is longer by members - 1 lines.
        EXPECT_EQ(Lines(all.out).size(), Lines(text.out).size() + static_cast<size_t>(f.members) - 1) << all.out;
        for (const auto& m : ja["fields"]) EXPECT_TRUE(HasLine(all.out, m["label"].get<std::string>() + ": A " +
                                                                            m["a"].get<std::string>() + ", B " +
                                                                            m["b"].get<std::string>() + " (at " +
                                                                            [&] {
                                                                                // snprintf needs a buffer, hence the small function
                                                                                // called on the spot inside the expression. The "2
                                                                                // bytes" is fixed because each member in these cases
                                                                                // is a single word.
                                                                                char s[32];
                                                                                std::snprintf(s, sizeof s, "0x%04X, 2 bytes)",
                                                                                              m["at_a"][0]["offset"].get<int>());
                                                                                return std::string(s);
                                                                            }()))
                                                          << all.out;
        // The totals are the same either way: each group's field counts.
        EXPECT_EQ(Lines(text.out).back(), Lines(all.out).back());
    }

    // Fields held by one image only fold as such.
    ASSERT_TRUE(ImageBuilder::GeForce3().writeFile(b));
    // Group 0 is left out of the range because the GeForce3 image holds one memory clock of its
    // own. The other fifteen words begin at 0x074E and take 30 bytes.
    const fx::RunResult gen = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_TRUE(HasLine(gen.out, "groups 1–15 memory clock: only in A (166.01–166.15 MHz, at 0x074E, 30 bytes); B does "
                                 "not hold it"))
        << gen.out;
}

// The text ends with the counts; singular and plural as the numbers need; --stat prints only
// those, --brief only whether the files differ; exit status as the full form's.
TEST(CliDiff, TotalsAndTheBriefForms) {
    // Runs each pair through the full text, --stat, --brief and their JSON, and demands the same
    // totals from all that print them. The counts in the table were chosen so that singular and
    // plural both occur for fields, font codes and other ranges.
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    struct Total {
        std::function<ImageBuilder()> b;
        std::string totals;
    };
    const std::vector<Total> cases = {
        {[] { return Gf2().imageFlag(1); }, "1 field, 1 byte differs"},
        {[] { return Gf2().imageFlag(1).put8(fx::kFontBlock + 0x41 * 8, 0x11).put8(0x6000, 1); },
         "1 field, 1 font code, 1 other range, 3 bytes differ"},
        {[] {
             // The nine bytes are one for the flag, two for the vendor id, one in each of two
             // glyphs, two and one in the other ranges, and the checksum byte. The checksum byte
             // counts as a field, which makes three fields with the flag and the vendor id.
             return Gf2().imageFlag(3).put16(fx::kPciData + 4, 0).put8(fx::kFontBlock + 0x41 * 8, 0x11)
                 .put8(fx::kFontBlock + 0x42 * 8 + 1, 0x11).putBytes(0x6000, {1, 2}).put8(0x6100, 1).fixChecksum();
         },
         "3 fields, 2 font codes, 2 other ranges, 9 bytes differ"},
        {[] { return Gf2().put8(0x7FFF, 0).put8(0xFFFF, 0).lengthByte(128); },
         "2 fields, 2 bytes differ; 32,768 bytes only in B"},
    };
    // The checksum byte inside info area 2 is one field, told once.
    const std::string info = t.file("info.rom");
    ASSERT_TRUE(InfoOverTheChecksum().writeFile(info));
    // Each run carries its own file A, because the last one starts from another image than the
    // rest.
    std::vector<std::pair<std::string, Total>> runs;
    for (const Total& c : cases) runs.push_back({a, c});
    runs.push_back({info, {[] {
                               ImageBuilder x = InfoOverTheChecksum();
                               // Adding 1 in eight bits changes any value, with 0xFF going to
                               // 0x00. Although the byte belongs both to the info text and to the
                               // checksum, it must be counted once.
                               return x.put8(0x7FFF, static_cast<uint8_t>(x.bytes()[0x7FFF] + 1));
                           },
                           "1 field, 1 byte differs"}});
    // The name a here is the run's own file A and hides the one declared above.
    for (const auto& [a, c] : runs) {
        SCOPED_TRACE(c.totals);
        ASSERT_TRUE(c.b().writeFile(b));
        const fx::RunResult text = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
        EXPECT_EQ(text.status, 1);
        // back() on an empty list is undefined, so an empty output has to stop the test first.
        ASSERT_FALSE(Lines(text.out).empty());
        EXPECT_EQ(Lines(text.out).back(), c.totals) << text.out;
        const fx::RunResult stat = fx::RunProgram(TARNELL_CLI, {"diff", "--stat", a, b});
        EXPECT_EQ(stat.status, 1);
        EXPECT_EQ(stat.out, c.totals + "\n");
        const auto j = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", "--stat", "--json", a, b}).out);
        EXPECT_EQ(j["text"], c.totals);
        const auto full = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", "--json", a, b}).out);
        // The totals inside the full JSON and the whole output of --stat --json must be the same
        // object, not just the same text.
        EXPECT_EQ(full["totals"], j);
        const fx::RunResult brief = fx::RunProgram(TARNELL_CLI, {"diff", "--brief", a, b});
        EXPECT_EQ(brief.status, 1);
        EXPECT_EQ(brief.out, a + " and " + b + " differ\n");
    }
    const fx::RunResult same = fx::RunProgram(TARNELL_CLI, {"diff", "--brief", a, a});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, a + " and " + a + " are the same, byte for byte\n");
    EXPECT_EQ(fx::RunProgram(TARNELL_CLI, {"diff", "--stat", a, a}).out, "0 bytes differ\n");
    EXPECT_EQ(fx::RunProgram(TARNELL_CLI, {"diff", "--brief", a, t.file("missing.rom")}).status, 2);
    // The two short forms exclude each other: asking for both is a usage error with status 2 and
    // no output, even though the files exist.
    const fx::RunResult both = fx::RunProgram(TARNELL_CLI, {"diff", "--brief", "--stat", a, b});
    EXPECT_EQ(both.status, 2) << "one form at a time";
    EXPECT_TRUE(both.out.empty());
}

// Unnamed ranges show their bytes (16 at most, then "…"); of many ranges the first 50 are
// listed and the rest counted, unless --all.
TEST(CliDiff, OtherBytesAreShownAndManyAreCounted) {
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    ASSERT_TRUE(Gf2().writeFile(a));
    ImageBuilder x = Gf2();
    for (int i = 0; i < 20; ++i) x.put8(0x5000 + i, static_cast<uint8_t>(0xA0 + i));
    // The changed bytes are four apart, so they stay 62 separate ranges and do not merge. With the
    // run of 20 bytes at 0x5000 that makes 63 ranges and 82 bytes.
    for (int k = 0; k < 62; ++k) x.put8(0x6000 + 4 * k, 0x77);
    ASSERT_TRUE(x.writeFile(b));
    const fx::RunResult text = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_TRUE(HasLine(text.out, "other bytes: 0x5000–0x5013, 20 bytes: A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                  "00 …, B A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF …"))
        << text.out;
    EXPECT_TRUE(HasLine(text.out, "other bytes: 0x6000, 1 byte: A 00, B 77")) << text.out;
    EXPECT_TRUE(HasLine(text.out, "other bytes: 0x60C0, 1 byte: A 00, B 77")) << "the 50th";
    // The run at 0x5000 is the first range, so the 50th is the single byte numbered 48 from zero,
    // at 0x6000 + 4 * 48 = 0x60C0. The one at 0x60C4 is the first left out, and 63 - 50 = 13 are
    // counted in its stead.
    EXPECT_FALSE(HasLine(text.out, "other bytes: 0x60C4, 1 byte: A 00, B 77")) << "the 51st";
    EXPECT_TRUE(HasLine(text.out,
                        "… and 13 more ranges of other bytes (13 bytes) left out; tarnell-cli diff --all lists them"))
        << text.out;
    EXPECT_TRUE(HasLine(text.out, "63 other ranges, 82 bytes differ"));
    const fx::RunResult all = fx::RunProgram(TARNELL_CLI, {"diff", "--all", a, b});
    EXPECT_TRUE(HasLine(all.out, "other bytes: 0x60F4, 1 byte: A 00, B 77")) << "the last";
    EXPECT_EQ(all.out.find("left out"), std::string::npos);

    const auto j = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", "--json", a, b}).out);
    EXPECT_EQ(j["other_bytes"].size(), 50u);
    EXPECT_EQ(j["other_bytes"][0]["a"], "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 …");
    EXPECT_EQ(j["other_bytes"][1]["b"], "77");
    EXPECT_EQ(j["other_bytes_left_off"]["ranges"], 13);
    EXPECT_EQ(j["other_bytes_left_off"]["bytes"], 13);
    // Totals take in the ranges that are not listed: 63 here, against the 50 entries of the array.
    EXPECT_EQ(j["totals"]["other_ranges"], 63);
    const auto ja = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", "--json", "--all", a, b}).out);
    EXPECT_EQ(ja["other_bytes"].size(), 63u);
    EXPECT_EQ(ja["other_bytes_left_off"]["ranges"], 0);
}

// An image overclocked, renamed and given a new font by the program itself: each change
// named once, the tables the font command blanked among them, and the JSON's counts add up.
TEST(CliDiff, AnEditedImageReadsAsItsEdits) {
    // The edits go through the program's own set and font commands, one after the other by way of
    // mid.rom, and not through the builder. The test thus also shows that what those commands
    // write is fully covered by names diff knows.
    TempDir t;
    const std::string a = t.file("a.rom"), mid = t.file("mid.rom"), b = t.file("b.rom"), info = t.file("i.txt");
    ASSERT_TRUE(Gf2().writeFile(a));
    ASSERT_TRUE(fx::WriteBytes(info, {'M', 'o', 'd', 'd', 'e', 'd', '\n'}));
    ASSERT_EQ(fx::RunProgram(TARNELL_CLI, {"set", a, "--core", "all=230", "--info1", info, "-o", mid}).status, 0);
    ASSERT_EQ(fx::RunProgram(TARNELL_CLI, {"font", mid, fx::RealCpi("EGA.CPI"), "850", "-o", b}).status, 0);
    const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"diff", a, b});
    EXPECT_EQ(r.status, 1);
    // The second table is found behind the end of the first. Once blanked, the first is a single 0
    // at 0x4600, so B's 16-row table is read from 0x4601, while A's begins at 0x464C after 76
    // bytes.
    for (const std::string& line :
         {std::string("groups 0–15 core clock: A 200.00–200.15 MHz, B 230.00 MHz (at 0x070C, 32 bytes)"),
          std::string("info area 1, line 1: A \"ABCDEFGHIJ\", B \"Modded\" (A at 0x0800, 13 bytes; B at 0x0800, 9 bytes)"),
          std::string("alternate 9-pixel table of the 14-row font: A codes 0x1D, 0x22, 0x2B, 0x2D, 0x4D (5 codes), B no "
                      "entries (A at 0x4600, 76 bytes; B at 0x4600, 1 byte)"),
          std::string("alternate 9-pixel table of the 16-row font: A codes 0x1D, 0x22, 0x2B, 0x4D (4 codes), B no "
                      "entries (A at 0x464C, 69 bytes; B at 0x4601, 1 byte)")})
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("other bytes"), std::string::npos) << "every change is a named one\n" << r.out;
    const auto j = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", "--json", "--all", a, b}).out);
    // Adds up the bytes told under each heading of the JSON. The sum matches only if no byte is
    // told under two headings and none is left out; --all is needed so that no range is missing
    // from the list.
    long long told = j["checksum_bytes"].get<int>();
    for (const auto& f : j["fields"]) told += f["bytes"].get<int>();
    for (const auto& f : j["fonts"]) told += f["bytes"].get<int>();
    for (const auto& o : j["other_bytes"]) told += o["bytes"].get<int>();
    const std::vector<uint8_t> ba = fx::ReadBytes(a), bb = fx::ReadBytes(b);
    long long differ = 0;
    // Counts the differing bytes directly from the files, as a figure that owes nothing to diff.
    // The loop runs over A's length and so relies on B being at least as long, which holds because
    // the edits keep the image's size.
    for (size_t i = 0; i < ba.size(); ++i) differ += ba[i] != bb[i];
    EXPECT_EQ(j["totals"]["bytes"].get<long long>(), differ);
    EXPECT_EQ(told, differ);
}

TEST(CliDiffBeyondTheImage, SameOnlyWhenEveryByteIsAndEachRangePastTheImageIsTold) {
    // Files longer than the 65,536 bytes of an image: the rest is compared byte for byte, at any
    // size, and each range that differs there gets its line.
    fx::TempDir t;
    const std::vector<uint8_t> image = ImageBuilder::GeForce2().bytes();
    // The counts take in every differing byte there too, so that they, the verdict and the exit
    // status agree.
    struct Row {
        // Length of A, and of B too unless sizeB says otherwise.
        size_t size;
        std::vector<size_t> flipped;  // offsets of B that differ from A
        int status;
        std::vector<std::string> lines;
        std::string totals;
        // With 0 B keeps A's length. A larger value pads B with zeros and a smaller one cuts it,
        // in both cases after the bytes were flipped.
        size_t sizeB = 0;  // B's length when it differs from A's
    };
    // Offsets are printed in hex: 66000 is 0x0101D0 and 69999 is 0x01116F. The size (17u << 20) +
    // 5 puts a single change into the very last byte of a file of more than 17 MB, so a comparison
    // that stops at some limit would miss it.
    const Row rows[] = {
        {70000, {}, 0, {}, "0 bytes differ"},
        {70000, {66000, 66001, 69999}, 1,
         {"past the first 65,536 bytes: 2 bytes differ at 0x0101D0–0x0101D1",
          "past the first 65,536 bytes: 1 byte differs at 0x01116F–0x01116F"},
         "2 ranges past the first 65,536 bytes, 3 bytes differ"},
        // Inside the image and past it: one count.
        {70000, {0x6000, 66000}, 1, {"other bytes: 0x6000, 1 byte: A 00, B 01"},
         "1 other range, 1 range past the first 65,536 bytes, 2 bytes differ"},
        {(17u << 20) + 5, {(17u << 20) + 4}, 1, {"past the first 65,536 bytes: 1 byte differs at 0x1100004–0x1100004"},
         "1 range past the first 65,536 bytes, 1 byte differs"},
        {(17u << 20) + 5, {}, 0, {}, "0 bytes differ"},
        // One file longer: where the rest lies, and its count.
        {70000, {}, 1,
         {"lengths differ: A has 70,000 bytes, B 80,000; compared as far as both go (0x000000–0x01116F); "
          "0x011170–0x01387F, 10,000 bytes only in B"},
         "0 bytes differ; 10,000 bytes only in B", 80000},
        {70000, {69000}, 1, {"past the first 65,536 bytes: 1 byte differs at 0x010D88–0x010D88"},
         "1 range past the first 65,536 bytes, 1 byte differs; 1 byte only in A", 69999},
    };
    const std::string a = t.file("a.rom"), b = t.file("b.rom");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.size) + " bytes, " + std::to_string(r.flipped.size()) + " flipped");
        std::vector<uint8_t> bytes = image;
        // The image is padded with zeros up to the row's length, which is why a flipped byte there
        // reads A 00, B 01.
        bytes.resize(r.size, 0x00);
        ASSERT_TRUE(fx::WriteBytes(a, bytes));
        // A has been written by now, so the flips go into B alone. An exclusive or with 1 changes
        // any byte, and an offset listed twice would turn it back.
        for (size_t o : r.flipped) bytes[o] ^= 0x01;
        if (r.sizeB > 0) bytes.resize(r.sizeB, 0x00);
        ASSERT_TRUE(fx::WriteBytes(b, bytes));
        const fx::RunResult d = fx::RunCli({"diff", a, b});
        EXPECT_EQ(d.status, r.status) << d.out;
        for (const std::string& line : r.lines) EXPECT_NE(d.out.find(line), std::string::npos) << d.out;
        // For equal files the last line of the full text is the sentence on their being the same,
        // while the --stat form below still gives "0 bytes differ".
        EXPECT_EQ(Lines(d.out).back(), r.status == 0 ? "The two files are the same, byte for byte." : r.totals) << d.out;
        const fx::RunResult brief = fx::RunCli({"diff", "--brief", "--json", a, b});
        EXPECT_EQ(nlohmann::json::parse(brief.out)["same"], r.status == 0) << brief.out;
        const auto j = nlohmann::json::parse(fx::RunCli({"diff", "--stat", "--json", a, b}).out);
        EXPECT_EQ(j["text"], r.totals);
        // Bytes that one file has beyond the other's end are not part of this count. In the row
        // with 70,000 and 80,000 bytes it is 0, although the status is 1.
        EXPECT_EQ(j["bytes"].get<long long>(), static_cast<long long>(r.flipped.size())) << j.dump();
        const auto full = nlohmann::json::parse(fx::RunCli({"diff", "--json", a, b}).out);
        // The JSON value is const, so indexing a key it lacks would be undefined. The keys are
        // looked for first, and a row without them is recorded as a failure before the loop goes
        // on with the next.
        if (!full.contains("past_image") || !full["totals"].contains("past_image_ranges")) {
            ADD_FAILURE() << "no ranges past the image in " << full.dump();
            continue;
        }
        long long past = 0;
        for (const auto& x : full["past_image"]) past += x["bytes"].get<long long>();
        EXPECT_EQ(full["totals"]["past_image_ranges"].get<long long>(),
                  static_cast<long long>(full["past_image"].size()));
        // Flips below 65,536 belong to the image and are told as fields or other bytes. In the row
        // with 0x6000 and 66000 one of the two is therefore expected here, while the total above
        // counts both.
        EXPECT_EQ(past, std::count_if(r.flipped.begin(), r.flipped.end(), [](size_t o) { return o >= 65536; }));
    }
}
