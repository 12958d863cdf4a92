/*
 * Tests the two areas of info strings in an image: decoding them into lines, checking whether
 * edited lines fit, and writing them back. Helpers compose an area from bytes, WithInfo puts it
 * into an image, and Decode turns it into lines, places and reasons. Decoding also changes the
 * Image: it stores where area 2 lies and may enlarge the size word of area 1. WriteInfo and the
 * size checks use that state, so an image is decoded before its strings are written.
 */
#include <gtest/gtest.h>

#include "image/decode.h"
#include "image/info.h"
#include "image/writeback.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the characters alone, with no 0 byte, so that a test can build strings that end in an
// unusual way.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}
// A string as the write stores it: the text and three more bytes, CR, LF and 0. The sums in the
// tests below rest on this, for example "KLMNOP" takes 9 bytes.
Bytes Line(const std::string& s) { return Cat({Str(s), {0x0D, 0x0A, 0x00}}); }

// A supported image with the given info area bytes at 0x800 and FirstTextSize.
Image WithInfo(const Bytes& area, uint16_t size1) {
    // Clears 64 bytes first, so that nothing the builder put there is read as a string behind a
    // short area.
    return ImageBuilder::GeForce2().putBytes(fx::kInfo1, Bytes(64, 0)).infoArea(area, size1).image();
}

// Counts from from, an index relative to the usual start of area 1, and not from the start of the
// image.
Bytes AreaBytes(const Image& img, int from, int count) {
    return Bytes(img.buff.begin() + fx::kInfo1 + from, img.buff.begin() + fx::kInfo1 + from + count);
}

// For images that must be accepted; a rejected one is reported as a failure but does not stop the
// test. The image is passed by reference because the tests read what decoding stored in it.
InfoDecoded Decode(Image& img) {
    Decoded d;
    EXPECT_EQ(DecodeImage(img, d), 0);
    return d.info;
}

// The two flags mean editable and changed. WriteInfo writes a box only when both are set.
InfoEdits Edited(std::vector<std::string> lines) { return {true, true, ToBoxLines(lines)}; }

}  // namespace

// "ABCDEFGHIJ" takes 13 bytes and "KLMNOP" 9, together 22. A 0 byte follows at index 22, and area
// 2 begins at 23 with 8 + 9 = 17 bytes, ending at index 40 where the marker stands.
TEST(InfoDecode, TheStandardExample) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    const InfoDecoded d = Decode(img);
    EXPECT_EQ(d.first_size, 22);
    EXPECT_EQ(img.bytes().u16(kFirstTextSizeWord), 22);
    EXPECT_EQ(d.lines1, (std::vector<std::string>{"ABCDEFGHIJ", "KLMNOP"}));
    EXPECT_EQ(LinesCost(ToBoxLines(d.lines1)), 22);
    EXPECT_EQ(img.SecondTextIdx, 23);
    EXPECT_EQ(img.SecondTextSize, 17);
    EXPECT_EQ(d.lines2, (std::vector<std::string>{"Hello", "World!"}));
    EXPECT_TRUE(d.editable1);
    EXPECT_TRUE(d.editable2);
    EXPECT_EQ(d.status, "");
}

TEST(InfoDecode, EndMarkerVariants) {
    struct Case {
        Bytes marker;
        int idx;
        const char* status;
    };
    // The marker may follow the last string directly or after one more 0 byte, and in the second
    // form ".0M" is enough. ".0X" fails at its third character. Without a marker the index is 0,
    // which stands for no usable area 2.
    const Case cases[] = {
        {Str(".0MB"), 23, ""},
        {Cat({{0x00}, Str(".0M")}), 23, ""},
        {Cat({{0x00}, Str("ABC")}), 0, "Area 2 text are read only!"},
        {Cat({{0x00}, Str(".0X")}), 0, "Area 2 text are read only!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Bytes area = fx::ExampleInfoAreas();
        // Takes off the example's own four marker bytes, so that each case can put its variant in
        // the same place.
        area.resize(area.size() - 4);
        area = Cat({area, c.marker});
        Image img = WithInfo(area, 22);
        const InfoDecoded d = Decode(img);
        EXPECT_EQ(img.SecondTextIdx, c.idx);
        EXPECT_EQ(img.SecondTextSize, c.idx ? 17 : 0);
        EXPECT_EQ(d.lines2.size(), 2u);  // the lines are shown either way
        EXPECT_EQ(d.editable2, c.idx != 0);
        EXPECT_EQ(d.status, c.status);
    }
}

TEST(InfoDecode, EnlargesFirstTextSizeToTheNextZero) {
    // Index 19 holds the CR behind "KLMNOP", and the next 0 byte is at 21, so the size becomes 21,
    // in the image too. The two lines cost 22, one too many, and area 1 is read-only. Area 2 would
    // start at 22, where a 0 byte stands, so no lines are found.
    Image img = WithInfo(fx::ExampleInfoAreas(), 19);
    const InfoDecoded d = Decode(img);
    EXPECT_EQ(d.first_size_found, 19);
    EXPECT_EQ(d.first_size, 21);
    EXPECT_EQ(img.bytes().u16(kFirstTextSizeWord), 21);
    EXPECT_EQ(CheckInfo1(img, ToBoxLines(d.lines1)).result, 1);
    EXPECT_FALSE(d.editable1);
    EXPECT_EQ(img.SecondTextIdx, 0);
    EXPECT_TRUE(d.lines2.empty());
    EXPECT_EQ(d.status, "All text are read only!");
}

TEST(InfoDecode, FirstTextSizeLeftAloneWhereTheSearchFindsNothing) {
    struct Case {
        Bytes area;
        uint16_t size;
    };
    // The size word moves only when it points at a byte other than 0 and a 0 byte follows below
    // index 256. In the last case index 6 lies just behind the six bytes of the line.
    const Case cases[] = {
        {Bytes(300, 'A'), 10},   // no 0x00 below index 256
        {Bytes(300, 'A'), 256},  // already at 256
        {Line("ABC"), 6},        // already on a 0x00
    };
    for (const Case& c : cases) {
        Image img = WithInfo(c.area, c.size);
        const InfoDecoded d = Decode(img);
        EXPECT_EQ(img.bytes().u16(kFirstTextSizeWord), c.size);
        EXPECT_EQ(d.first_size, c.size);
    }
}

TEST(InfoSize, FortyByteArea) {
    // Lines of ten characters cost 13 each. Three make 39 and fit into 40; four make 52, which is
    // 12 too many. A result of 0 means the lines fit, and a positive one is the excess.
    Image img = WithInfo(Cat({Line("AAAAAAAAAA"), Bytes(37, 0)}), 40);
    const InfoDecoded d = Decode(img);
    EXPECT_TRUE(d.editable1);
    const std::string ten(10, 'x');
    EXPECT_EQ(CheckInfo1(img, ToBoxLines({ten, ten, ten})).result, 0);
    EXPECT_EQ(LinesCost(ToBoxLines({ten, ten, ten})), 39);
    const SizeCheck four = CheckInfo1(img, ToBoxLines({ten, ten, ten, ten}));
    EXPECT_EQ(four.result, 12);
    EXPECT_EQ(FocusMessage(1, four), "Length of info strings in first area exceed maximum by 12 chars!\n");
    // The same excess is worded differently on writing back: a second sentence tells that the area
    // was not changed. FocusMessage gives the first sentence alone.
    EXPECT_EQ(WriteBackMessage(2, {5}),
              "Length of info strings in second area exceed maximum by 5 chars!\n"
              "Can't change BIOS Info strings in second area :(\n");
}

// A line costs its length plus 3 for CR, LF and the 0 byte. {"", "A"} is 3 + 4 = 7, while {"AB",
// ""} stays at 5 because the empty line is the last one.
TEST(InfoSize, LineCosts) {
    struct Case {
        std::vector<std::string> lines;
        int cost;
    };
    const Case cases[] = {
        {{}, 0},
        {{""}, 0},              // a last empty line costs nothing
        {{"", "A"}, 7},         // an empty line before others costs 3
        {{"AB\r\r"}, 5},        // trailing CRs are not counted
        {{"A\rB"}, 6},          // a CR inside counts
        {{"AB", ""}, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(LinesCost(ToBoxLines(c.lines)), c.cost);
}

TEST(InfoSize, RefusedLines) {
    Image img = WithInfo(Line("A"), 1000);
    // This image is not decoded, so the generation is set by hand. With 0 the check does nothing,
    // as the last expectation shows.
    img.GeForce = 2;
    std::vector<BoxLine> lines = ToBoxLines({"ok", std::string(255, 'x')});
    SizeCheck c = CheckInfo1(img, lines);
    EXPECT_EQ(c.result, kCheckLineRefused);
    EXPECT_EQ(c.problem, LineProblem::TooLong);
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(FocusMessage(1, c), "Line 2 of info strings in first area is longer than 254 chars!\n");
    // 254 characters is the longest line allowed. Its cost of 257 and the 5 for "ok" stay far
    // below the size of 1000, so the length limit alone is tested.
    lines[1] = {std::string(254, 'x'), false};
    EXPECT_EQ(CheckInfo1(img, lines).result, 0);
    // Both lines now fit, so the refusal comes from the character mark alone.
    lines[0].unmappable = true;
    c = CheckInfo1(img, lines);
    EXPECT_EQ(c.problem, LineProblem::Unmappable);
    EXPECT_EQ(c.line, 0);
    EXPECT_NE(FocusMessage(2, c).find("code page 437"), std::string::npos);
    img.GeForce = 0;
    EXPECT_EQ(CheckInfo1(img, lines).result, kCheckNothing);
}

TEST(InfoWrite, UnchangedTextComesBackByteForByte) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    const InfoDecoded d = Decode(img);
    // Copied after decoding, because decoding may itself change the size word. The comparison
    // should see the write's changes and no others.
    const Image before = img;
    ASSERT_TRUE(WriteInfo(img, Edited(d.lines1), Edited(d.lines2)).ok);
    EXPECT_EQ(img.buff, before.buff);
}

TEST(InfoWrite, FillerMovesBehindTheLastString) {
    // "AB" ends at index 4, two zeros follow, and "CD" fills 7 to 11, so the size is 12. Written
    // back, the strings take 10 bytes in a row and the two zeros move to the end; the 0 byte at
    // index 12 is the thirteenth byte compared.
    Image img = WithInfo(Cat({Line("AB"), {0, 0}, Line("CD"), {0}, Line("EF"), Str(".0MB")}), 12);
    const InfoDecoded d = Decode(img);
    ASSERT_TRUE(d.editable1);
    ASSERT_TRUE(WriteInfo(img, Edited(d.lines1), {}).ok);
    EXPECT_EQ(AreaBytes(img, 0, 13), Cat({Line("AB"), Line("CD"), {0, 0, 0}}));
}

TEST(InfoWrite, AllBytesPassUnchanged) {
    // CR and LF inside a string, graphic control codes and high bytes are line content.
    const Bytes s1 = {'A', 0x0D, 'B', 0x0A, 'C', 0x01, 0x7F, 0x80, 0xB0, 0xFF};
    // The string has 10 bytes and its ending 3, hence the size of 13. Breaks are taken off only at
    // the end of a string, so the CR and LF between the letters stay in the line.
    Image img = WithInfo(Cat({s1, {0x0D, 0x0A, 0x00}, {0}, Line("Hi!!"), Str(".0MB")}), 13);
    const InfoDecoded d = Decode(img);
    ASSERT_EQ(d.lines1.size(), 1u);
    EXPECT_EQ(Bytes(d.lines1[0].begin(), d.lines1[0].end()), s1);
    const Image before = img;
    ASSERT_TRUE(WriteInfo(img, Edited(d.lines1), Edited(d.lines2)).ok);
    EXPECT_EQ(img.buff, before.buff);
}

TEST(InfoWrite, AreaTwoTailPadding) {
    struct Case {
        std::vector<std::string> lines;
        Bytes area2;
    };
    // Area 2 keeps its 17 bytes: blanks go in before the last CR, LF and 0, so that they end where
    // the area ends. "Hello" gets 17 - 5 - 3 = 9 blanks, and "World!" behind "Hi" gets 17 - 5 - 6
    // - 3 = 3. With no lines, a 0 byte comes first and 13 blanks follow it.
    const Case cases[] = {
        {{"Hello"}, Cat({Str("Hello"), Bytes(9, ' '), {0x0D, 0x0A, 0x00}})},
        {{"Hello", ""}, Cat({Str("Hello"), Bytes(9, ' '), {0x0D, 0x0A, 0x00}})},
        {{}, Cat({{0x00}, Bytes(13, ' '), {0x0D, 0x0A, 0x00}})},
        {{"ABCDEFGHIJKLMN"}, Line("ABCDEFGHIJKLMN")},           // fills it exactly
        {{"Hi", "World!"}, Cat({Line("Hi"), Str("World!"), Bytes(3, ' '), {0x0D, 0x0A, 0x00}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.size());
        Image img = WithInfo(fx::ExampleInfoAreas(), 22);
        const InfoDecoded d = Decode(img);
        const Image before = img;
        ASSERT_TRUE(WriteInfo(img, {true, false, ToBoxLines(d.lines1)}, Edited(c.lines)).ok);
        EXPECT_EQ(AreaBytes(img, 23, 17), c.area2);
        // Nothing outside area 2 changes.
        Image rest = img;
        // Puts the old area 2, indexes 23 to 39, into a copy of the result. If the copy then
        // equals the image before the write, nothing else was touched.
        std::copy(before.buff.begin() + fx::kInfo1 + 23, before.buff.begin() + fx::kInfo1 + 40,
                  rest.buff.begin() + fx::kInfo1 + 23);
        EXPECT_EQ(rest.buff, before.buff);
    }
}

// An emptied area 2 begins with a 0 byte, and decoding takes that as no strings. Once the box has
// been emptied and written, it is read-only at the next decode, while area 1 is unaffected.
TEST(InfoWrite, EmptiedAreaTwoIsNotFoundAgain) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    const InfoDecoded d = Decode(img);
    ASSERT_TRUE(WriteInfo(img, {}, Edited({})).ok);
    const InfoDecoded again = Decode(img);
    EXPECT_EQ(img.SecondTextIdx, 0);
    EXPECT_TRUE(again.lines2.empty());
    EXPECT_FALSE(again.editable2);
    EXPECT_TRUE(again.editable1);
    EXPECT_EQ(again.lines1, d.lines1);
}

TEST(InfoWrite, OnlyBoxOneEdited) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    Decode(img);
    const Image before = img;
    // Box 2 has other text but its changed flag is not set, and that flag decides. Box 1 takes 7 +
    // 3 = 10 bytes and is filled up with 12 zeros to 22.
    ASSERT_TRUE(WriteInfo(img, Edited({"Tarnell"}), {true, false, ToBoxLines({"changed"})}).ok);
    EXPECT_EQ(AreaBytes(img, 0, 22), Cat({Line("Tarnell"), Bytes(12, 0)}));
    EXPECT_TRUE(std::equal(img.buff.begin() + fx::kInfo1 + 22, img.buff.end(), before.buff.begin() + fx::kInfo1 + 22));
}

TEST(InfoWrite, AreaOneTooLongStopsBeforeAreaTwo) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    Decode(img);
    const Image before = img;
    // The lines cost 13 + 10 = 23, one more than 22. The text for box 2 would fit, but it must not
    // be written once area 1 has failed.
    InfoWriteResult r = WriteInfo(img, Edited({"ABCDEFGHIJ", "KLMNOPQ"}), Edited({"X"}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.area, 1);
    EXPECT_EQ(r.message,
              "Length of info strings in first area exceed maximum by 1 chars!\nCan't change BIOS Info strings :(\n");
    EXPECT_EQ(img.buff, before.buff);

    // Through the whole sequence: the tables are written, the checksum is not fixed.
    Decoded d;
    Image img2 = WithInfo(fx::ExampleInfoAreas(), 22);
    // Changes the last byte of the 32 KiB image, the one the checksum correction would write, so
    // that a correction made by mistake would show in the sum.
    img2.buff[32767] ^= 0x5A;
    DecodeImage(img2, d);
    Edits e = EditsFromDecoded(d);
    e.tables.id1 = 0x4242;
    // 20 characters cost 23 bytes, more than the 17 of area 2. The id word was written before
    // that, so the image is left partly changed and the caller has to look at the status.
    e.info2 = Edited({std::string(20, 'z')});
    WriteBackResult wr = ApplyEdits(img2, e);
    EXPECT_EQ(wr.status, WriteBackResult::InfoStopped);
    EXPECT_EQ(wr.info.area, 2);
    EXPECT_EQ(img2.bytes().u16(0x54), 0x4242);
    EXPECT_NE(ByteSum(img2), 0);
}

TEST(InfoWrite, ReadOnlyOrUnchangedBoxesAreNotWritten) {
    Image img = WithInfo(fx::ExampleInfoAreas(), 22);
    Decode(img);
    const Image before = img;
    // One box has changed but is not editable, the other is editable but unchanged: neither flag
    // is enough alone. Having nothing to write still counts as success.
    ASSERT_TRUE(WriteInfo(img, {false, true, ToBoxLines({"A"})}, {true, false, ToBoxLines({"B"})}).ok);
    EXPECT_EQ(img.buff, before.buff);
}

// Areas, strings and searches that reach the buffer's or the image's end.
TEST(InfoDecode, StringsBetweenRunsOfZeroBytes) {
    // Runs of 0 bytes of every length around a word's eight, before, between and behind the
    // strings: each string is read once, at its own place, and the fill adds no line.
    for (int gap : {0, 1, 2, 7, 8, 9, 15, 16, 17, 40}) {
        SCOPED_TRACE(gap);
        const Bytes area = Cat({Bytes(static_cast<size_t>(gap), 0), Str("AB"), {0}, Bytes(static_cast<size_t>(gap), 0),
                                Str("CDEFGHIJK"), {0}, Bytes(static_cast<size_t>(gap), 0), Str("L"), {0}});
        // The size takes in the last run of zeros as well, and the image gets one more 0 byte
        // behind it, so the size word already points at a 0 byte and is not moved.
        const int size = static_cast<int>(area.size() + static_cast<size_t>(gap));
        Image img = WithInfo(Cat({area, Bytes(static_cast<size_t>(gap) + 1, 0)}), static_cast<uint16_t>(size));
        const InfoDecoded d = Decode(img);
        EXPECT_EQ(d.lines1, (std::vector<std::string>{"AB", "CDEFGHIJK", "L"}));
        ASSERT_EQ(d.at1.size(), 3u);
        EXPECT_EQ(d.at1[0].offset, fx::kInfo1 + gap);
        // "AB" and its 0 byte take 3 bytes, so the second string starts at gap + 3 + gap. It has 9
        // letters, and its stored length of 10 counts the 0 byte too. The third follows at 2 * gap
        // + 3 + 10 + gap.
        EXPECT_EQ(d.at1[1].offset, fx::kInfo1 + 2 * gap + 3);
        EXPECT_EQ(d.at1[1].length, 10);
        EXPECT_EQ(d.at1[2].offset, fx::kInfo1 + 3 * gap + 13);
    }
    // An area that reaches past the buffer's end: the bytes beyond count as 0; a string in the
    // last bytes ends at the buffer's end.
    for (int last : {0xFFF8, 0xFFFE, 0xFFFF}) {
        SCOPED_TRACE(last);
        // The area starts at 0xFF00 with a size of 0x200, so its second half of 256 bytes lies
        // past the buffer's end.
        Image img = ImageBuilder::GeForce2().infoArea({}, 0x200, 0xFF00).image();
        std::fill(img.buff.begin() + 0xFF00, img.buff.end(), 0);
        img.buff[0xFF05] = 'X';
        img.buff[static_cast<size_t>(last)] = 'Z';
        const InfoDecoded d = Decode(img);
        EXPECT_EQ(d.lines1, (std::vector<std::string>{"X", "Z"}));
        ASSERT_EQ(d.at1.size(), 2u);
        EXPECT_EQ(d.at1[1].offset, last);
        EXPECT_EQ(d.overlong1, last == 0xFFFF);  // no 0 byte behind it inside the buffer
    }
}

TEST(InfoDecode, OutsideAndOverlongStaysReadOnly) {
    {   // A string longer than the working text.
        // Size 8 points into the long string, and no 0 byte follows below index 256, so the size
        // stays. The line is cut to 255 characters for display; writing that back would lose text,
        // so the box is read-only.
        Image img = WithInfo(Cat({Line(std::string(300, 'L')), {0}, Line("Hello"), Str(".0MB")}), 8);
        const InfoDecoded d = Decode(img);
        EXPECT_TRUE(d.overlong1);
        EXPECT_FALSE(d.editable1);
        ASSERT_EQ(d.lines1.size(), 1u);
        EXPECT_EQ(d.lines1[0].size(), 255u);
    }
    {   // Area 1 beyond the image's end (bufsize 32 KiB), inside the buffer.
        // 0x7FF0 + 22 is 0x8006, six bytes past the image's end at 0x8000. The strings are still
        // read and shown, since the buffer goes on, but they may not be edited.
        Image img = ImageBuilder::GeForce2().infoArea({}, 22, 0x7FF0).image();
        std::copy_n(fx::ExampleInfoAreas().begin(), 22, img.buff.begin() + 0x7FF0);
        const InfoDecoded d = Decode(img);
        EXPECT_TRUE(d.outside1);
        EXPECT_FALSE(d.editable1);
        EXPECT_EQ(d.lines1.size(), 2u);
    }
    {   // Area 1 at the buffer's last bytes, a string with no 0 before the buffer's end.
        Image img = ImageBuilder::GeForce2().infoArea({}, 4, 0xFFFC).image();
        img.buff[0xFFFC] = 'A';
        const InfoDecoded d = Decode(img);
        EXPECT_FALSE(d.editable1);
        EXPECT_TRUE(d.lines2.empty());
        Edits e;
        // The edit claims to be editable, and "A" costs 4, exactly the size. WriteInfo must refuse
        // it all the same and leave the buffer as it was, so the flag alone does not open an area.
        e.info1 = Edited({"A"});
        const Image before = img;
        EXPECT_FALSE(WriteInfo(img, e.info1, {}).ok);
        EXPECT_EQ(img.buff, before.buff);
    }
}

// Strings that end in LF alone or in no break grow when written back: read-only.
TEST(InfoDecode, StringsThatWouldNotFitAgain) {
    // The strings take 6 + 3 = 9 bytes as they stand. Written back with CR, LF and 0 they would
    // take 7 + 5 = 12. Area 2 behind them ends in the usual way and stays editable.
    Image img = WithInfo(Cat({Str("ABCD\n"), {0}, Str("EF"), {0}, {0}, Line("Hello"), Str(".0MB")}), 9);
    const InfoDecoded d = Decode(img);
    EXPECT_EQ(d.lines1, (std::vector<std::string>{"ABCD", "EF"}));
    EXPECT_FALSE(d.editable1);
    EXPECT_TRUE(d.editable2);
    EXPECT_EQ(d.status, "Area 1 text are read only!");
}

TEST(InfoDecode, AreaTwoSearchSpan) {
    // The search stops once it lies 256 bytes or more behind FirstTextSize; tested before each string.
    const Bytes far = Cat({Line("AB"), {0}, Line(std::string(250, 'q')), Line("tail"), Str(".0MB")});
    // Area 2 starts at 6 and its first string takes 253 bytes, so the next one is tested at 259.
    // That is 254 behind the size of 5, and "tail" is still read.
    Image img = WithInfo(far, 5);
    InfoDecoded d = Decode(img);
    EXPECT_EQ(d.lines2.size(), 2u);
    EXPECT_EQ(img.SecondTextIdx, 6);
    EXPECT_EQ(img.SecondTextSize, 253 + 7);
    // Two letters more put the next string at 261, exactly 256 behind the size. The search stops
    // there without having seen the marker, so the index is 0.
    const Bytes beyond = Cat({Line("AB"), {0}, Line(std::string(252, 'q')), Line("tail"), Str(".0MB")});
    Image img2 = WithInfo(beyond, 5);
    d = Decode(img2);
    EXPECT_EQ(d.lines2.size(), 1u);
    EXPECT_EQ(img2.SecondTextIdx, 0);
    // An area 2 of 3 bytes or less counts as absent.
    Image tiny = WithInfo(Cat({Line("AB"), {0}, Str("X"), {0}, Str(".0MB")}), 5);
    d = Decode(tiny);
    EXPECT_EQ(tiny.SecondTextIdx, 0);
    // The size found is kept although the index is 0, so code that asks whether area 2 exists has
    // to look at the index.
    EXPECT_EQ(tiny.SecondTextSize, 2);
    EXPECT_FALSE(d.editable2);
}

// Why a box the decode leaves read-only cannot be edited; nothing for an editable box.
TEST(InfoDecode, ReadOnlyBoxesSayWhy) {
    struct Case {
        const char* name;
        Image img;
        std::string reason1, reason2;
    };
    Image outside = ImageBuilder::GeForce2().infoArea({}, 22, 0x7FF0).image();
    std::copy_n(fx::ExampleInfoAreas().begin(), 22, outside.buff.begin() + 0x7FF0);
    // Length byte 128 makes the image fill the buffer, and 0xFFFC + 4 ends exactly at its end. The
    // missing 0 byte is then the reason given, not the image's end.
    Image unterminated = ImageBuilder::GeForce2().lengthByte(128).infoArea({}, 4, 0xFFFC).image();
    std::fill_n(unterminated.buff.begin() + 0xFFFC, 4, 'A');
    const std::string noArea2 = "No strings follow area 1 before a 0 byte or the end marker \".0MB\".";
    const std::string noMarker =
        "The strings behind area 1 do not end at the end marker \".0MB\" within 256 bytes of area 1's end.";
    // The line lengths in these texts count CR and LF but not the 0 byte: 300 letters give 302. In
    // the case of 255 bytes the area is 5 + 255 + 1 = 261 bytes, so the size word already covers
    // both strings.
    Case cases[] = {
        {"both editable", WithInfo(fx::ExampleInfoAreas(), 22), "", ""},
        {"strings that grow", WithInfo(Cat({Str("ABCD\n"), {0}, Str("EF"), {0}, {0}, Line("Hello"), Str(".0MB")}), 9),
         "Its strings take 12 bytes when written back (each with CR, LF and a 0 byte), 3 more than the 9 bytes of area 1.",
         ""},
        {"a string longer than a line", WithInfo(Cat({Line(std::string(300, 'L')), {0}, Line("Hello"), Str(".0MB")}), 8),
         "Line 1 of area 1 is 302 bytes long in the image; a line can hold at most 254.", noMarker},
        {"a line of 255 bytes", WithInfo(Cat({Line("AB"), Str(std::string(255, 'x')), {0}, {0}, Line("Hello"), Str(".0MB")}), 261),
         "Line 2 of area 1 is 255 bytes long in the image; a line can hold at most 254.", ""},
        {"past the image's end", outside,
         "Area 1 (22 bytes at 0x7FF0) reaches past the end of the image (32768 bytes).", noMarker},
        {"no 0 byte before the buffer's end", unterminated,
         "Line 1 of area 1 has no 0 byte before the end of the 64 KiB image buffer.", noArea2},
        {"no area 2", WithInfo(Cat({Line("ABCDEFGHIJ"), Line("KLMNOP")}), 22), "", noArea2},
        {"no end marker", WithInfo(Cat({Line("ABCDEFGHIJ"), Line("KLMNOP"), {0}, Line("Hello"), Line("World!"), Str("XXXX")}), 22),
         "", noMarker},
        {"area 2 of 2 bytes", WithInfo(Cat({Line("AB"), {0}, Str("A"), {0}, Str(".0MB")}), 5), "",
         "Area 2 is 2 bytes long, too short to count as an area (more than 3 are needed)."},
        {"area 2 too full", WithInfo(Cat({Line("AB"), {0}, Str("Hello"), {0}, Str(".0MB")}), 5), "",
         "Its strings take 8 bytes when written back (each with CR, LF and a 0 byte), 2 more than the 6 bytes of area 2."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InfoDecoded d = Decode(c.img);
        EXPECT_EQ(d.reason1, c.reason1);
        EXPECT_EQ(d.reason2, c.reason2);
        // A reason is present exactly when the box is read-only, so a caller may test either one.
        EXPECT_EQ(d.editable1, c.reason1.empty());
        EXPECT_EQ(d.editable2, c.reason2.empty());
    }
}

// Area 1's strings with runs of zero bytes between them, of every length around the blocks the
// walk passes over at once, and an area that runs past the buffer's end: the lines and their
// places are those of a walk byte by byte.
TEST(InfoDecode, ZeroRunsInAreaOneAreWalkedOver) {
    // The strings of area 1 at off, as a walk byte by byte finds them (a place past the buffer
    // reads as 0).
    auto walk = [](const Image& img, int off, int size) {
        std::vector<std::pair<int, std::string>> v;
        for (int k = 0; k < size;) {
            const int at = off + k;
            if (at >= kImageBufSize || img.buff[static_cast<size_t>(at)] == 0) {
                ++k;
                continue;
            }
            // Reads on to the next 0 byte even past the area's size, since a string that begins
            // inside the area belongs to it as a whole.
            int end = at;
            while (end < kImageBufSize && img.buff[static_cast<size_t>(end)] != 0) ++end;
            std::string s(img.buff.begin() + at, img.buff.begin() + end);
            while (!s.empty() && (s.back() == 0x0D || s.back() == 0x0A)) s.pop_back();
            v.push_back({at, s});
            // Steps by the string's full length and its 0 byte, with the CR and LF that were taken
            // off s. Using s.size() would land on the line break and report another string.
            k += end - at + 1;
        }
        return v;
    };
    struct Row {
        int offset;
        std::vector<int> gaps;  // zero bytes before each string
        int size;               // area 1's size word
        bool single = false;    // strings of one byte ("x" and its 0) instead of lines
    };
    const Row rows[] = {
        {fx::kInfo1, {0, 1, 255, 256, 257, 700, 3}, 0x0900},
        {fx::kInfo1, {511, 512, 513}, 0x0700},
        {fx::kInfo1 + 3, {64, 63, 65, 1000}, 0x1000},
        // Past the buffer's end: the zeros behind the last string reach it, the size goes on.
        {0xFE00, {0, 300}, 0x0400},
        // One-byte strings where a block of zeros would begin.
        {fx::kInfo1, {0, 255, 257, 511, 513, 256}, 0x0900, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.offset);
        ImageBuilder b = ImageBuilder::GeForce2();
        std::vector<uint8_t> area;
        for (size_t k = 0; k < r.gaps.size(); ++k) {
            area.insert(area.end(), static_cast<size_t>(r.gaps[k]), 0);
            // Numbered texts make the strings differ, so one that is skipped or taken from the
            // wrong place is noticed.
            const std::vector<uint8_t> line = r.single ? std::vector<uint8_t>{'x', 0} : Line("line" + std::to_string(k));
            area.insert(area.end(), line.begin(), line.end());
        }
        // Zeros up to the size word's end, or the buffer's.
        const int end = std::min(r.offset + r.size + 1, kImageBufSize);
        area.resize(static_cast<size_t>(end - r.offset), 0);
        Image img = b.infoArea(area, static_cast<uint16_t>(r.size), r.offset).image();
        // Worked out before Decode, which may change the image, so the expected result rests on
        // the bytes as they were built.
        const auto expected = walk(img, r.offset, r.size);
        // Checks the walk itself: if it found no strings, the comparisons below would have nothing
        // to compare and would pass.
        ASSERT_EQ(expected.size(), r.gaps.size());
        const InfoDecoded d = Decode(img);
        ASSERT_EQ(d.lines1.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(d.at1[k].offset, expected[k].first) << k;
            EXPECT_EQ(d.lines1[k], expected[k].second) << k;
        }
    }
}

TEST(InfoDecode, ADecodeOverAnotherImagesResultsGivesWhatAFreshOneGives) {
    // The decode writes into the storage the last one left (lines, their places, texts):
    // nothing of an earlier image may stay behind, whichever image came first.
    const std::string longLine(70, 'x');
    std::vector<Image> images;
    images.push_back(WithInfo(Cat({Line("ONE " + longLine), Line("TWO " + longLine), Line("THREE"), {0x00},
                                   Line("four " + longLine), Line("five"), Line("six"), Str(".0MB")}),
                              93));
    images.push_back(WithInfo(fx::ExampleInfoAreas(), 22));
    // Byte 7, right behind the line, and byte 8 are both 0, so there is no string for area 2.
    images.push_back(WithInfo(Cat({Line("lone"), {0x00, 0x00}}), 7));  // no area 2: read-only box 2
    images.push_back(ImageBuilder::GeForce3().strings("O", "V", "P", "F").image());
    images.push_back(ImageBuilder::GeForce2().device(0x0999).image());  // rejected: device id
    for (size_t first = 0; first < images.size(); ++first) {
        for (size_t second = 0; second < images.size(); ++second) {
            // Three separate copies, because decoding changes the image it is given. With a shared
            // one, the second decode would start from the first one's changes.
            Image a = images[first], b = images[second], fresh = images[second];
            // reused holds the results of two decodes in turn, once those of a single one. All 25
            // ordered pairs are run, including an image after itself and the rejected image before
            // and after the accepted ones.
            Decoded reused, once;
            DecodeImage(a, reused);
            const int r = DecodeImage(b, reused);
            EXPECT_EQ(r, DecodeImage(fresh, once));
            const std::string what = std::to_string(first) + " then " + std::to_string(second);
            EXPECT_EQ(reused.result, once.result) << what;
            EXPECT_EQ(reused.ident.fields.ident, once.ident.fields.ident) << what;
            EXPECT_EQ(reused.ident.fields.version, once.ident.fields.version) << what;
            EXPECT_EQ(reused.ident.fields.date, once.ident.fields.date) << what;
            EXPECT_EQ(reused.ident.reject, once.ident.reject) << what;
            EXPECT_EQ(reused.tables.lists_found, once.tables.lists_found) << what;
            EXPECT_EQ(reused.tables.core_list, once.tables.core_list) << what;
            const InfoDecoded &x = reused.info, &y = once.info;
            EXPECT_EQ(x.lines1, y.lines1) << what;
            EXPECT_EQ(x.lines2, y.lines2) << what;
            // The sizes must agree before the loops below index both lists with one counter. The
            // places are compared field by field, offset and then length.
            ASSERT_EQ(x.at1.size(), y.at1.size()) << what;
            ASSERT_EQ(x.at2.size(), y.at2.size()) << what;
            for (size_t i = 0; i < x.at1.size(); ++i) {
                EXPECT_EQ(x.at1[i].offset, y.at1[i].offset) << what;
                EXPECT_EQ(x.at1[i].length, y.at1[i].length) << what;
            }
            for (size_t i = 0; i < x.at2.size(); ++i) {
                EXPECT_EQ(x.at2[i].offset, y.at2[i].offset) << what;
                EXPECT_EQ(x.at2[i].length, y.at2[i].length) << what;
            }
            EXPECT_EQ(x.status, y.status) << what;
            EXPECT_EQ(x.reason1, y.reason1) << what;
            EXPECT_EQ(x.reason2, y.reason2) << what;
            EXPECT_EQ(x.editable1, y.editable1) << what;
            EXPECT_EQ(x.editable2, y.editable2) << what;
            EXPECT_EQ(x.produced2, y.produced2) << what;
            EXPECT_EQ(x.second_idx, y.second_idx) << what;
            EXPECT_EQ(x.overlong1, y.overlong1) << what;
            EXPECT_EQ(x.first_size, y.first_size) << what;
        }
    }
}
