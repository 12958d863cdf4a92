/*
 * Tests how an image is recognised and how its checksum is put right. ImageBuilder makes an image,
 * Identify runs IdentifyImage on it, and the tests look at both the returned Identification and
 * the state left in the Image. The order of the checks matters: a bad length byte stops before any
 * field is read, while a bad device id stops after the fields are filled but before the generation
 * and layout flag are stored. CalcCheckSumm relies on the bufsize that identification has set, so
 * it runs after it.
 */
#include <gtest/gtest.h>

#include "image/identify.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;

namespace {

// Returns 0 for an accepted image and 1 for a rejected one. The result is copied out in both
// cases, because the tests also read the fields of rejected images.
int Identify(Image& img, Identification* out = nullptr) {
    Identification id;
    const int r = IdentifyImage(img, id);
    if (out) *out = id;
    return r;
}

}  // namespace

// The length byte counts blocks of 512 bytes: 128 gives 65536, the whole buffer, and 129 gives
// 66048, which no longer fits. bufsize is set even on rejection, but GeForce keeps its earlier
// value.
TEST(Identify, LengthByte128AcceptedAnd129RejectedBeforeAnyField) {
    Image ok = ImageBuilder(128).image();
    Identification id;
    EXPECT_EQ(Identify(ok, &id), 0);
    EXPECT_EQ(ok.bufsize, 65536);

    Image big = ImageBuilder(64).lengthByte(129).image();
    big.GeForce = 3;  // left by an earlier image
    EXPECT_EQ(Identify(big, &id), 1);
    EXPECT_EQ(id.reject, Reject::Length);
    EXPECT_FALSE(id.fields_shown);
    EXPECT_EQ(big.bufsize, 66048);
    EXPECT_EQ(big.GeForce, 3);
}

TEST(Identify, DeviceIdRanges) {
    struct Case { uint16_t id; int generation; };
    // The accepted ids come in groups of four: 0x0100 for generation 1, 0x0110 and 0x0150 for 2,
    // 0x0200 for 3. The cases take the first and last id of a group and its neighbours.
    const Case cases[] = {
        {0x00FF, 0}, {0x0100, 1}, {0x0103, 1}, {0x0104, 0}, {0x010F, 0}, {0x0110, 2}, {0x0113, 2},
        {0x0114, 0}, {0x014F, 0}, {0x0150, 2}, {0x0153, 2}, {0x0154, 0}, {0x01FF, 0}, {0x0200, 3},
        {0x0203, 3}, {0x0204, 0}, {0xFFFF, 0}, {0x0000, 0},
    };
    for (const Case& c : cases) {
        Image img = ImageBuilder().device(c.id).image();
        // A rejected image leaves GeForce alone, so it must start at 0 for the comparison with
        // generation 0 to hold.
        img.GeForce = 0;
        Identification id;
        const int r = Identify(img, &id);
        EXPECT_EQ(r, c.generation ? 0 : 1) << std::hex << c.id;
        EXPECT_EQ(img.GeForce, c.generation) << std::hex << c.id;
        EXPECT_EQ(id.generation, c.generation) << std::hex << c.id;
        if (!c.generation) {
            EXPECT_EQ(id.reject, Reject::DeviceId);
        }
    }
}

TEST(Identify, DeviceIdRejectionShowsTheRejectedIdentificationAndKeepsTheOldState) {
    Image img = ImageBuilder().device(0x0201).layout(5, 11).image();
    ASSERT_EQ(Identify(img), 0);
    // These are 3 and 1 for the first image. The second has layout 4/20, which would give flag 0,
    // so a wrongly stored value would be noticed.
    const int gen = img.GeForce, nv = img.NewVersion;

    // The next image, rejected for its device id, lands in the same buffer.
    ImageBuilder other = ImageBuilder().device(0x0AAA).idWords(0x1111, 0x2222).date("01/02/03").version(1, 2, 3, 4).layout(4, 20);
    // Only the bytes are replaced. Copying the whole Image would also replace GeForce and
    // NewVersion, whose survival is tested here.
    std::copy(other.bytes().begin(), other.bytes().end(), img.buff.begin());
    Identification id;
    EXPECT_EQ(Identify(img, &id), 1);
    EXPECT_TRUE(id.fields_shown);
    EXPECT_FALSE(id.ident_shown);
    EXPECT_EQ(id.fields.device_id, 0x0AAA);
    EXPECT_EQ(id.fields.id1, 0x1111);
    EXPECT_EQ(id.fields.id2, 0x2222);
    EXPECT_EQ(id.fields.date, "01/02/03");
    EXPECT_EQ(id.fields.version, "4.03.02.01");
    EXPECT_EQ(img.GeForce, gen);
    EXPECT_EQ(img.NewVersion, nv);
}

// The flag needs major >= 5 and minor >= 11, each on its own. So 6/0 gives 0 although it is the
// higher number as a pair, and 7/12 gives 1.
TEST(Identify, LayoutFlagComparesEachByteByItself) {
    struct Case { uint8_t major, minor; int flag; };
    const Case cases[] = {{5, 11, 1}, {7, 12, 1}, {5, 10, 0}, {6, 0, 0}, {4, 20, 0}, {255, 255, 1}, {5, 255, 1}};
    for (const Case& c : cases) {
        Image img = ImageBuilder().layout(c.major, c.minor).image();
        ASSERT_EQ(Identify(img), 0);
        EXPECT_EQ(img.NewVersion, c.flag) << int(c.major) << "/" << int(c.minor);
    }
}

TEST(Identify, VersionTextIsLowercaseHexFirstPartUnpadded) {
    struct Case { uint8_t b[4]; const char* text; };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x0A}, "a.00.00.00"},
        {{0x05, 0x01, 0x10, 0x03}, "3.10.01.05"},
        {{0xFF, 0xAB, 0x00, 0x00}, "0.00.ab.ff"},
    };
    for (const Case& c : cases) {
        Image img = ImageBuilder().version(c.b[0], c.b[1], c.b[2], c.b[3]).image();
        Identification id;
        Identify(img, &id);
        EXPECT_EQ(id.fields.version, c.text);
    }
}

// The first three strings get a label in front; the fourth is added bare.
TEST(Identify, IdentificationLineFromTheFourStrings) {
    Image img = ImageBuilder().strings("O", "V", "P", "X").image();
    Identification id;
    ASSERT_EQ(Identify(img, &id), 0);
    EXPECT_EQ(id.fields.ident, "OEM:O, Vendor:V, Product:P, X");
}

TEST(Identify, IdentificationLineIsCutAt255Characters) {
    const std::string longer(200, 'a');
    // OEM and Vendor share one string. The text runs "OEM:" (4), 200 letters, ", Vendor:" (9),
    // which makes 213, so 42 more letters fit before the cut at 255 and Product is lost. The
    // string at 0x3000 ends before 0x3100.
    Image img = ImageBuilder().putString(0x3000, longer).putString(0x3100, "P")
                    .stringPointers(0x3000, 0x3000, 0x3100, 0x3100).image();
    Identification id;
    ASSERT_EQ(Identify(img, &id), 0);
    EXPECT_EQ(id.fields.ident.size(), 255u);
    EXPECT_EQ(id.fields.ident.substr(0, 8), "OEM:aaaa");
}

TEST(Identify, OffsetsPointingAnywhereStayInsideTheBuffer) {
    // PCI pointer near the end: the device id word straddles the buffer's end, and its
    // high byte, outside the buffer, reads as 0.
    Image img = ImageBuilder(128).pciAt(0xFFF9).image();
    img.buff[0xFFFF] = 0x01;
    Identification id;
    EXPECT_EQ(Identify(img, &id), 1);
    EXPECT_EQ(id.fields.device_id, 0x0001);
    Image past = ImageBuilder(128).pciAt(0xFFFF).image();
    EXPECT_EQ(Identify(past, &id), 1);
    EXPECT_EQ(id.fields.device_id, 0x0000);

    // Strings at the end of the buffer with no 0 byte before it end at the buffer's end.
    Image s = ImageBuilder(128).stringPointers(0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF).image();
    s.buff[0xFFFE] = 'Q';
    s.buff[0xFFFF] = 'R';
    ASSERT_EQ(Identify(s, &id), 0);
    EXPECT_EQ(id.fields.ident, "OEM:QR, Vendor:R, Product:R, R");
}

TEST(Identify, ChecksumMakesTheSumZeroAndLeavesBytesPastTheImage) {
    Image img = ImageBuilder(64).put8(100, 0x37).image();
    ASSERT_EQ(Identify(img), 0);
    img.buff[40000] = 0x12;  // past bufsize (32768)
    // Taken after byte 40000 is set, so the loop below can show that byte 32767, the last one of
    // the image, is the only one the checksum may change.
    const auto before = img.buff;
    CalcCheckSumm(img);
    EXPECT_EQ(ByteSum(img), 0);
    for (size_t i = 0; i < img.buff.size(); ++i)
        if (i != 32767) {
            EXPECT_EQ(img.buff[i], before[i]) << i;
        }

    // Already zero: unchanged.
    const auto fixed = img.buff;
    // A second run must find the sum already 0 and leave the last byte as it is, so saving
    // repeatedly does not alter an image.
    CalcCheckSumm(img);
    EXPECT_EQ(img.buff, fixed);
}

// With bufsize 0 there is no last byte to correct. Taking bufsize - 1 as the place would give
// index -1, so the checksum has to stop before that.
TEST(Identify, LengthByteZeroPassesButChecksumChangesNothing) {
    Image img = ImageBuilder(64).lengthByte(0).image();
    EXPECT_EQ(Identify(img), 0);
    EXPECT_EQ(img.bufsize, 0);
    const auto before = img.buff;
    CalcCheckSumm(img);
    EXPECT_EQ(img.buff, before);
}

TEST(Identify, DateStopsAtAZeroByteLikeTheWorkingText) {
    Image img = ImageBuilder().date("12/2").image();
    // The date stands at 0x38, and this puts a 0 byte right behind its fourth character. What
    // follows in the image must not appear in the text.
    img.buff[0x38 + 4] = 0;
    Identification id;
    Identify(img, &id);
    EXPECT_EQ(id.fields.date, "12/2");
}
