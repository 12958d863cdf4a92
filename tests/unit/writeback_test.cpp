#include <gtest/gtest.h>

#include "image/decode.h"
#include "image/writeback.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;

// Open, then save without an edit: for images whose records and lists agree, only
// the checksum byte changes (and FirstTextSize where the decode enlarged it).
TEST(RoundTrip, UneditedSaveChangesOnlyWhatTheSequenceCallsFor) {
    struct Case {
        const char* name;
        ImageBuilder b;
        uint16_t size_after;  // FirstTextSize in the saved image
    };
    const Case cases[] = {
        {"gf256 older", ImageBuilder::GeForce256(false), 22},
        {"gf256 newer", ImageBuilder::GeForce256(true), 22},
        {"gf2 older", ImageBuilder::GeForce2(false), 22},
        {"gf2 newer", ImageBuilder::GeForce2(true), 22},
        {"gf3", ImageBuilder::GeForce3(), 22},
        // Words that truncation would not bring back.
        {"gf2 odd words", ImageBuilder::GeForce2(true).coreList({12814, 1, 65535, 33333}).memList({14001, 29, 7}), 22},
        {"gf3 odd word", ImageBuilder::GeForce3().gf3MemWord(14001).coreList({12814, 57}), 22},
        {"gf256 enlarged", ImageBuilder::GeForce256(false).infoArea(fx::ExampleInfoAreas(), 19), 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder b = c.b;
        b.put8(32767, 0x77);  // a checksum byte that is wrong
        Image img = b.image();
        const Image original = img;
        Decoded d;
        ASSERT_EQ(DecodeImage(img, d), 0);
        Edits e = EditsFromDecoded(d);
        // A save after the boxes were touched but left as they were writes them identically.
        e.info1.changed = e.info1.editable;
        e.info2.changed = e.info2.editable;
        ASSERT_EQ(ApplyEdits(img, e).status, WriteBackResult::Done);
        EXPECT_EQ(ByteSum(img), 0);
        Image expect = original;
        expect.bytes().put16(kFirstTextSizeWord, c.size_after);
        expect.buff[32767] = img.buff[32767];
        EXPECT_EQ(img.buff, expect.buff);
    }
}

TEST(RoundTrip, OlderLayoutRecordsFollowTheLists) {
    // Where records and lists disagree, the older layout writes the shown (list) values into the records.
    Image img = ImageBuilder::GeForce2(false).record(4, 0x24, 1000, 2000, 66).fixChecksum().image();
    Decoded d;
    ASSERT_EQ(DecodeImage(img, d), 0);
    ApplyEdits(img, EditsFromDecoded(d));
    const int rec = fx::kMemInit + 4 * 66;
    EXPECT_EQ(img.bytes().u16(rec + 2), 16604);
    EXPECT_EQ(img.bytes().u16(rec + 4), 20004);
}

// Group 1's record lies on the words that locate area 1 (its type on FirstTextOffset, its memory
// clock on FirstTextSize): the new values land there, but area 1 is written where the image said
// when the save began, and nothing behind it changes.
TEST(ApplyEdits, AreaOneStaysWhereItWasWhenARecordLiesOnItsWords) {
    ImageBuilder b(64);
    b.device(0x0150).layout(5, 10).idWords(0x0FAB, 0x0002).memInitAt(0x4E);
    for (int g = 0; g < 16; ++g)
        b.record(g, static_cast<uint16_t>(0x20 + g), static_cast<uint16_t>(16600 + g), static_cast<uint16_t>(20000 + g), 66);
    b.record(1, fx::kInfo1, 22, 20001, 66);  // 0x90: FirstTextOffset, 0x92: FirstTextSize
    b.coreList(std::vector<uint16_t>(16, 20000)).memList(std::vector<uint16_t>(16, 16600));
    b.infoArea(fx::ExampleInfoAreas(), 22).fontBlock().fixChecksum();
    Image img = b.image();
    Decoded d;
    ASSERT_EQ(DecodeImage(img, d), 0);
    ASSERT_EQ(img.bmp_MemInitTblPTR[1], kFirstTextOffsetWord);
    ASSERT_TRUE(d.info.editable1);
    const Image before = img;

    Edits e = EditsFromDecoded(d);
    e.tables.groups[1].mem_type = 0x0100;   // would move area 1 to 0x100
    e.tables.groups[1].mem_mhz = 100.0;     // would make it 10,000 bytes long
    e.info1.changed = true;
    e.info1.lines = ToBoxLines({"Tarnell"});
    ASSERT_EQ(ApplyEdits(img, e).status, WriteBackResult::Done);

    EXPECT_EQ(img.bytes().u16(kFirstTextOffsetWord), 0x0100);  // the record's edit is kept
    EXPECT_EQ(img.bytes().u16(kFirstTextSizeWord), 10000);
    EXPECT_TRUE(img.bytes().matches(fx::kInfo1, "Tarnell\r\n", 9));
    for (int i = fx::kInfo1 + 22; i < 32767; ++i) ASSERT_EQ(img.buff[i], before.buff[i]) << "byte " << i;
}
