// The image layout's declarations agree with each other and with the buffer.
#include <gtest/gtest.h>

#include "image/image.h"
#include "image/layout.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;

// Lengths of zero or less give an extent of 0 and do not fit; anything past 65,536 is cut to
// 65,536 and does not fit either, so 255 * 512 = 130,560 gives 65,536 and false.
TEST(Layout, ImageExtentClampsTheLengthToTheBuffer) {
    const struct {
        int bufsize, extent;
        bool fits;
    } rows[] = {{-512, 0, false}, {0, 0, false}, {1, 1, true}, {32768, 32768, true},
                {65536, 65536, true}, {65537, 65536, false}, {255 * 512, 65536, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bufsize);
        EXPECT_EQ(ImageExtent(r.bufsize), r.extent);
        EXPECT_EQ(LengthFitsBuffer(r.bufsize), r.fits);
        // The Image overload must agree with the int one when bufsize is the one field set.
        Image img;
        img.bufsize = r.bufsize;
        EXPECT_EQ(ImageExtent(img), r.extent);
    }
}

TEST(Layout, FontAreasLieOneBehindTheOtherAndFillTheBlock) {
    int at = 0;
    for (const FontArea& a : kFontAreas) {
        SCOPED_TRACE(a.height);
        EXPECT_EQ(a.offset, at);
        EXPECT_EQ(a.size, kFontGlyphs * a.height);
        // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
        EXPECT_EQ(FontAreaOf(a.height), &a);
        at += a.size;
    }
    // After the loop the running offset is the sum of the area sizes, so this proves there is no
    // gap or overlap up to the block's end.
    EXPECT_EQ(at, kFontBlockBytes);
    EXPECT_EQ(kAltTable14, kFontBlockBytes);
    EXPECT_EQ(kAltEntry14, 1 + 14);
    EXPECT_EQ(kAltEntry16, 1 + 16);
    // A height without an area gives null, which callers must check before using the result.
    for (int h : {0, 7, 9, 15, 32}) EXPECT_EQ(FontAreaOf(h), nullptr) << h;
}

// The places the decode reads agree with the bytes an image builder puts there.
TEST(Layout, FieldsLieWhereAnImageHasThem) {
    const Image img = fixtures::ImageBuilder::GeForce2(true)
                          .idWords(0x1234, 0x5678).device(0x0151).imageFlag(0x01).date("01/02/03")
                          .selectorWord(0x00000C00).image();
    const ConstByteView b = img.bytes();
    EXPECT_EQ(b.u16(kRomSignatureWord), kRomSignature);
    EXPECT_EQ(b.u16(kIdWord1), 0x1234);
    EXPECT_EQ(b.u16(kIdWord2), 0x5678);
    // DeviceIdAt gives an offset into the image, not the id; the next check reads the id through
    // it.
    EXPECT_EQ(DeviceIdAt(b), fixtures::kPciData + 6);
    EXPECT_EQ(b.u16(DeviceIdAt(b)), 0x0151);
    EXPECT_EQ(b.u8(kImageFlagByte), 0x01);
    EXPECT_EQ(b.str_at(kDateBytesAt, kDateBytes), "01/02/03");
    EXPECT_EQ(b.u16(kConfigBlock + kBlockGenInitTable), fixtures::kGenInit);
    EXPECT_EQ(b.u32(fixtures::kGenInit + kSelectorWord) & kSelectorBits, kSelectorBits);
    EXPECT_EQ(b.u16(kConfigBlock + kBlockMemInitTable), fixtures::kMemInit);
    EXPECT_EQ(b.u8(kLengthByte) * kLengthUnit, 32768);
}
