/*
 * Builds images of each generation and layout, decodes them, and checks the clock, type, selector
 * and identity fields shown and the bytes written back. Decoding also leaves the places it found,
 * such as COREptr and MEMptr, in the image, and ApplyEdits depends on them, so the usual order is
 * build, decode, make edits from the decoded values, change some, apply. Other cases call the
 * clock list search or the unit conversions directly. Many write tests compare with a copy of the
 * image taken beforehand, to catch bytes that should have stayed.
 */
#include <gtest/gtest.h>

#include "image/decode.h"
#include "image/tables.h"
#include "image/writeback.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;

namespace {

// One word for each of the 16 groups: Words(30000, 2) runs from 30000 to 30030, which is 300.00 to
// 300.30 MHz.
std::vector<uint16_t> Words(uint16_t first, int step) {
    std::vector<uint16_t> w(16);
    for (int g = 0; g < 16; ++g) w[g] = static_cast<uint16_t>(first + g * step);
    return w;
}

// Takes the image by reference because decoding records its findings there. A failed decode is
// reported but does not stop the calling test.
Decoded DecodeOk(Image& img) {
    Decoded d;
    EXPECT_EQ(DecodeImage(img, d), 0);
    return d;
}

}  // namespace

TEST(Conversions, EveryWordSurvivesShowAndStore) {
    // The counter is an int because a 16-bit one would wrap to 0 after 0xFFFF and the loop would
    // not end. Trying each word matters for rounding: in doubles 0.29 * 100 falls just below 29,
    // so plain truncation would turn word 29 into 28.
    for (int w = 0; w <= 0xFFFF; ++w) {
        ASSERT_EQ(MHzToWord(WordToMHz(static_cast<uint16_t>(w))), w) << w;
        ASSERT_EQ(MHzToGf3Word(Gf3WordToMHz(static_cast<uint16_t>(w))), w) << w;
    }
}

TEST(Conversions, KnownValues) {
    // An ordinary word counts hundredths of a MHz and a GeForce3 memory word counts fiftieths, so
    // 14000 is 280.00 there and one step is 0.02.
    EXPECT_DOUBLE_EQ(WordToMHz(12814), 128.14);
    EXPECT_EQ(MHzToWord(128.14), 12814);
    EXPECT_EQ(MHzToWord(128.00), 12800);
    EXPECT_DOUBLE_EQ(Gf3WordToMHz(14000), 280.00);
    EXPECT_EQ(MHzToGf3Word(280.00), 14000);
    EXPECT_EQ(MHzToGf3Word(280.02), 14001);
    // The largest word, 65535, is 655.35 MHz in hundredths and 1310.70 in fiftieths.
    EXPECT_EQ(MHzToWord(655.35), 65535);
    EXPECT_EQ(MHzToGf3Word(1310.70), 65535);
    // Only the low 16 bits of a larger result are stored.
    EXPECT_EQ(MHzToWord(655.36), 0);
}

// Every generation and layout: which fields the decode sets and which it dims.
TEST(DecodeTables, FieldsPerGenerationAndLayout) {
    // The numbers 0, 1 and 15 in the names are the groups looked at. Memory flags are taken from
    // group 1 because on a GeForce3 group 0 behaves differently from the rest.
    struct Case {
        const char* name;
        ImageBuilder b;
        bool core_set, core_dimmed;
        double core0, core15;
        bool mem1_set, mem1_dimmed;
        double mem0, mem15;
        uint16_t type0, type15;
        bool type_dimmed;
    };
    // Expected clocks follow from the words: the GeForce3 core list starts at 25000 with step 10,
    // so group 15 holds 25150, or 251.50 MHz. Where a set flag is false, the clock beside it is a
    // filler that is not compared.
    const Case cases[] = {
        {"gf256 older", ImageBuilder::GeForce256(false), true, false, 120.00, 120.15, true, false, 166.00, 166.15,
         0x10, 0x1F, false},
        {"gf256 newer", ImageBuilder::GeForce256(true), false, true, 0, 0, false, true, 0, 0, 0x10, 0x1F, false},
        {"gf2 newer lists", ImageBuilder::GeForce2(true), true, false, 200.00, 200.15, true, false, 166.00, 166.15,
         0x20, 0x2F, false},
        // Lists win over the records in the older layout too.
        {"gf2 older lists", ImageBuilder::GeForce2(false).coreList(Words(30000, 2)).memList(Words(5000, 3)), true,
         false, 300.00, 300.30, true, false, 50.00, 50.45, 0x20, 0x2F, false},
        {"gf3", ImageBuilder::GeForce3().coreList(Words(25000, 10)), true, false, 250.00, 251.50, false, true,
         230.00, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = c.b.image();
        const Decoded d = DecodeOk(img);
        const auto& g0 = d.tables.groups[0];
        const auto& g1 = d.tables.groups[1];
        const auto& g15 = d.tables.groups[15];
        EXPECT_EQ(g0.core.set, c.core_set);
        EXPECT_EQ(g15.core.dimmed, c.core_dimmed);
        if (c.core_set) {
            EXPECT_DOUBLE_EQ(g0.core.mhz, c.core0);
            EXPECT_DOUBLE_EQ(g15.core.mhz, c.core15);
        }
        EXPECT_EQ(g1.mem.set, c.mem1_set);
        EXPECT_EQ(g1.mem.dimmed, c.mem1_dimmed);
        // Goes by group 0's own flag and not by mem1_set, since on a GeForce3 group 0 can hold a
        // memory clock while group 1 has none.
        if (g0.mem.set) { EXPECT_DOUBLE_EQ(g0.mem.mhz, c.mem0); }
        if (c.mem1_set) { EXPECT_DOUBLE_EQ(g15.mem.mhz, c.mem15); }
        EXPECT_TRUE(g0.type.set);
        EXPECT_EQ(g0.type.value, c.type0);
        EXPECT_EQ(g15.type.value, c.type15);
        EXPECT_EQ(g15.type.dimmed, c.type_dimmed);
    }
}

TEST(DecodeTables, GeForce3StatesAndRanges) {
    Image img = ImageBuilder::GeForce3().gf3MemWord(14000).image();
    const Decoded d = DecodeOk(img);
    EXPECT_EQ(img.MEMptr, fx::kGf3MemWord);
    // The list's words start 12 bytes after its header, and COREptr points at the first word, not
    // at the header.
    EXPECT_EQ(img.COREptr, fx::kCoreListHdr + 12);
    EXPECT_DOUBLE_EQ(d.tables.groups[0].mem.mhz, 280.00);
    EXPECT_FALSE(d.tables.groups[0].mem.dimmed);
    for (int g = 0; g < 16; ++g) {
        EXPECT_DOUBLE_EQ(d.tables.groups[g].mem.max_mhz, kGf3MemMaxMHz);
        EXPECT_DOUBLE_EQ(d.tables.groups[g].core.max_mhz, kClockMaxMHz);
        // A GeForce3 has one memory word for the whole card, shown in group 0; the other groups'
        // memory fields are dimmed.
        EXPECT_EQ(d.tables.groups[g].mem.dimmed, g != 0);
        EXPECT_EQ(d.tables.groups[g].type.value, 1);
        EXPECT_TRUE(d.tables.groups[g].type.dimmed);
    }
    // Without a core list every clock field is dimmed; group 0's memory still shows the word.
    Image none = ImageBuilder::GeForce3().put32(fx::kCoreListHdr, 0).image();
    // Zero over the first four bytes of the header keeps the search from recognising it.
    const Decoded dn = DecodeOk(none);
    EXPECT_EQ(none.COREptr, kNone);
    EXPECT_FALSE(dn.tables.lists_found);
    EXPECT_TRUE(dn.tables.groups[0].core.dimmed);
    EXPECT_TRUE(dn.tables.groups[0].mem.dimmed);
    EXPECT_DOUBLE_EQ(dn.tables.groups[0].mem.mhz, 230.00);
}

TEST(ClockSearch, Bounds) {
    // bufsize 4096: a header is found only at 0x180 <= p < 4096 - 64.
    struct Case {
        int at;
        bool found;
    };
    // Each limit is tried on both sides: 0x17F is one too low and 0x180 the first accepted, 4031
    // the last accepted and 4032 one too high.
    const Case cases[] = {{0x17F, false}, {0x180, true}, {4096 - 65, true}, {4096 - 64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Image img = ImageBuilder(8).device(0x0200).coreList(Words(100, 0), c.at).image();
        // The search is called without a decode, so the size that limits it is set by hand.
        img.bufsize = 4096;
        int core = 0, mem = 0;
        FindClockLists(img, 3, &core, &mem);
        EXPECT_EQ(core, c.found ? c.at + 12 : kNone);
    }
}

TEST(ClockSearch, WhichHeaderWins) {
    // Generation 2: a later core header replaces the earlier one until both kinds are known.
    Image two = ImageBuilder(8).coreList(Words(1, 0), 0x200).coreList(Words(2, 0), 0x300)
                    .memList(Words(3, 0), 0x400).coreList(Words(4, 0), 0x500).image();
    two.bufsize = 4096;
    int core = 0, mem = 0;
    FindClockLists(two, 2, &core, &mem);
    // The core header at 0x300 replaces the one at 0x200. The memory header at 0x400 then
    // completes the pair, so the core header at 0x500 is not taken.
    EXPECT_EQ(core, 0x300 + 12);
    EXPECT_EQ(mem, 0x400 + 12);
    // Generation 3: the first core header wins and memory headers are not taken.
    FindClockLists(two, 3, &core, &mem);
    EXPECT_EQ(core, 0x200 + 12);
    // The variable still held 0x40C from the search before, so a search has to write kNone itself
    // when it takes no memory list.
    EXPECT_EQ(mem, kNone);
    // A header with another register word is skipped.
    Image other = ImageBuilder(8).clockList(0x200, 0x00680508, Words(9, 0)).coreList(Words(5, 0), 0x240).image();
    other.bufsize = 4096;
    FindClockLists(other, 2, &core, &mem);
    EXPECT_EQ(core, 0x240 + 12);
    EXPECT_EQ(mem, kNone);
}

// Generation 2 with a core list but no memory list: the lists count as not found.
TEST(DecodeTables, CoreListWithoutMemoryList) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer);
        Image img = ImageBuilder::GeForce2(newer).put32(fx::kMemListHdr, 0).image();
        const Image before = img;
        Decoded d = DecodeOk(img);
        // The pointer is set although the lists count as not found, so code that writes clocks
        // must not go by COREptr alone.
        EXPECT_NE(img.COREptr, kNone);
        EXPECT_FALSE(d.tables.lists_found);
        // The older layout falls back to the clocks in the records; the newer one has no such
        // fallback, so its fields are dimmed.
        EXPECT_EQ(d.tables.groups[3].core.set, !newer);
        EXPECT_EQ(d.tables.groups[3].core.dimmed, newer);
        if (!newer) { EXPECT_DOUBLE_EQ(d.tables.groups[3].core.mhz, 200.03); }  // record +4

        Edits e = EditsFromDecoded(d);
        // Changes every group, so a stray write to the core list would show as 9999 in place of
        // 20000 + g.
        for (auto& g : e.tables.groups) g.core_mhz = g.mem_mhz = 99.99;
        ApplyEdits(img, e);
        // The core list is never written; records +2/+4 only in the older layout.
        for (int g = 0; g < 16; ++g) EXPECT_EQ(img.bytes().u16(img.COREptr + 2 * g), 20000 + g);
        // GeForce2 records are 66 bytes apart, so group 3 starts at 198; the memory clock is at +2
        // and the core clock at +4.
        const int rec3 = fx::kMemInit + 3 * 66;
        EXPECT_EQ(img.bytes().u16(rec3 + 4), newer ? before.bytes().u16(rec3 + 4) : 9999);
        EXPECT_EQ(img.bytes().u16(rec3 + 2), newer ? before.bytes().u16(rec3 + 2) : 9999);
    }
}

TEST(Selector, BitsShowAndSurvive) {
    struct Case {
        uint32_t word;
        bool visible;
        int value;
    };
    // Bits 0x0C00 work as a pair: both clear shows 1, both set shows 0, and one alone is not a
    // state the selector can show.
    const Case cases[] = {{0x12340000, true, 1}, {0x12340C00, true, 0}, {0x12340400, false, 0}, {0x12340800, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Image img = ImageBuilder::GeForce2().selectorWord(c.word).image();
        Decoded d = DecodeOk(img);
        EXPECT_EQ(d.tables.selector_visible, c.visible);
        if (c.visible) { EXPECT_EQ(d.tables.selector, c.value); }
        const int at = fx::kGenInit + 0x12;
        Edits e = EditsFromDecoded(d);
        if (c.visible) {
            e.tables.selector = 1 - c.value;  // flip it
            ApplyEdits(img, e);
            // Going from 1 to 0 sets both bits, 0x12340000 to 0x12340C00, and going back clears
            // them; the upper half stays 0x1234.
            EXPECT_EQ(img.bytes().u32(at), c.value ? (c.word | 0x0C00) : (c.word & ~0x0C00u));
            e.tables.selector = c.value;     // and back
            ApplyEdits(img, e);
        } else {
            // With the selector hidden, an edited value must be ignored, or the mixed bits would
            // be lost.
            e.tables.selector = 1;
            ApplyEdits(img, e);
        }
        EXPECT_EQ(img.bytes().u32(at), c.word);
    }
}

TEST(WriteTables, WritesEveryFieldWhereTheLayoutSaysSo) {
    Image img = ImageBuilder::GeForce2(false).imageFlag(0xA4).image();
    Decoded d = DecodeOk(img);
    // Only bit 0 of the byte is the flag: 0xA4 shows 0, and setting the flag gives 0xA5 with the
    // other bits kept.
    EXPECT_EQ(d.tables.image_flag, 0);
    Edits e = EditsFromDecoded(d);
    e.tables.id1 = 0xBEEF;
    e.tables.id2 = 0x0102;
    e.tables.device_id = 0x0999;  // stored without a range test
    e.tables.image_flag = 1;
    // The order is core clock, memory clock, type.
    e.tables.groups[5] = {250.5, 183.33, 0xABCD};
    ApplyEdits(img, e);
    const ConstByteView b = img.bytes();
    EXPECT_EQ(b.u16(0x54), 0xBEEF);
    EXPECT_EQ(b.u16(0x56), 0x0102);
    EXPECT_EQ(b.u16(fx::kPciData + 6), 0x0999);
    EXPECT_EQ(b.u8(0x48), 0xA5);
    const int rec = fx::kMemInit + 5 * 66;
    EXPECT_EQ(b.u16(rec), 0xABCD);
    EXPECT_EQ(b.u16(rec + 4), 25050);
    EXPECT_EQ(b.u16(rec + 2), 18333);
    // Group 5 is word 5 of the list, 10 bytes in. In this layout the clocks go to both the record
    // and the lists, so the two must agree.
    EXPECT_EQ(b.u16(img.COREptr + 10), 25050);
    EXPECT_EQ(b.u16(img.MEMptr + 10), 18333);
    e.tables.image_flag = 0;
    ApplyEdits(img, e);
    EXPECT_EQ(img.bytes().u8(0x48), 0xA4);
}

// Newer layout: the records' clock words are not the window's; they stay as the image has them.
TEST(WriteTables, NewerLayoutKeepsRecordClocks) {
    Image img = ImageBuilder::GeForce256(true).image();
    const Image before = img;
    Decoded d = DecodeOk(img);
    Edits e = EditsFromDecoded(d);
    for (auto& g : e.tables.groups) {
        g.core_mhz = 333.33;  // as if left in the dimmed fields by another image
        g.mem_mhz = 444.44;
    }
    e.tables.groups[2].mem_type = 0x7777;
    ApplyEdits(img, e);
    for (int g = 0; g < 16; ++g) {
        // GeForce256 records are 58 bytes apart, not 66 as on the GeForce2.
        const int rec = fx::kMemInit + g * 58;
        EXPECT_EQ(img.bytes().u16(rec + 2), before.bytes().u16(rec + 2));
        EXPECT_EQ(img.bytes().u16(rec + 4), before.bytes().u16(rec + 4));
    }
    EXPECT_EQ(img.bytes().u16(fx::kMemInit + 2 * 58), 0x7777);
}

TEST(WriteTables, GeForce3WritesCoreListAndMemoryWordOnly) {
    Image img = ImageBuilder::GeForce3().gf3MemWord(14001).image();
    Decoded d = DecodeOk(img);
    Edits e = EditsFromDecoded(d);
    // The odd word 14001 gives 280.02; it must go back unchanged, as the whole buffer is compared
    // below.
    EXPECT_DOUBLE_EQ(e.tables.groups[0].mem_mhz, 280.02);
    e.tables.groups[7].core_mhz = 210.07;
    for (int g = 1; g < 16; ++g) e.tables.groups[g].mem_mhz = 500;  // dimmed: never written
    Image expect = img;
    ApplyEdits(img, e);
    ByteView x = expect.bytes();
    // Group 7 is 14 bytes into the list, and 210.07 MHz is stored as 21007.
    x.put16(fx::kCoreListHdr + 12 + 14, 21007);
    // ApplyEdits brings the checksum up to date too, so the expected image needs the same step
    // before the buffers can match.
    CalcCheckSumm(expect);
    EXPECT_EQ(img.buff, expect.buff);
}

TEST(WriteTables, NothingWithoutADecodedImage) {
    Image img = ImageBuilder::GeForce2().image();
    img.bufsize = 32768;  // as a rejected decode leaves it, GeForce still 0
    const Image before = img;
    Edits e;
    e.tables.id1 = 1;
    e.tables.image_flag = 1;
    e.info1 = {true, true, ToBoxLines({"X"})};
    // A size in bufsize is not enough: without a decoded generation the edits are turned away,
    // although flags and text are set in them.
    EXPECT_EQ(ApplyEdits(img, e).status, WriteBackResult::NotDecoded);
    EXPECT_EQ(img.buff, before.buff);
}

TEST(WriteTables, LocationsAtTheBufferEndStayInside) {
    // Records and the GeForce3 word pointing at the last bytes of the buffer.
    Image g2 = ImageBuilder::GeForce2(false).memInitAt(0xFFF0).image();
    Decoded d2 = DecodeOk(g2);
    EXPECT_EQ(d2.tables.groups[15].type.value, 0);  // outside: reads 0
    Edits e2 = EditsFromDecoded(d2);
    e2.tables.groups[0] = {1, 2, 0x0303};
    ApplyEdits(g2, e2);
    EXPECT_EQ(g2.bytes().u16(0xFFF0), 0x0303);

    Image g3 = ImageBuilder::GeForce3().put16(kConfigBlock + 0x73, 0xFFFE).image();
    Decoded d3 = DecodeOk(g3);
    // MEMptr comes out one above the stored 0xFFFE, so the word begins on the last byte.
    EXPECT_EQ(g3.MEMptr, 0xFFFF);
    Edits e3 = EditsFromDecoded(d3);
    // This is 93.20 MHz, chosen so that it is stored as 0x1234: the low byte 0x34 goes first and
    // 0x12 would fall at 0x10000.
    e3.tables.groups[0].mem_mhz = 2 * 0x1234 / 100.0;
    ApplyEdits(g3, e3);
    EXPECT_EQ(g3.buff[0xFFFF], 0x34);  // the high byte lies outside and is dropped
}
