// The PNG writer: the file decodes (with libpng's own reader) to the grid's points in ink, scaled,
// on paper everywhere else.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <vector>

#include "font/png.h"

using namespace tarnell;

namespace {

// Decodes in two steps: the first call reads the header and fills in the size, and setting the
// format between the calls makes the second convert to three bytes per pixel. On failure it
// returns an empty vector and leaves *w and *h as they were, so the caller presets them.
std::vector<uint8_t> DecodeRgb(const std::vector<uint8_t>& file, png_uint_32* w, png_uint_32* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
    *w = image.width;
    *h = image.height;
    return px;
}

}  // namespace

TEST(GridPng, EveryPixelIsInkOrPaperAsTheGridSays) {
    font::GridBitmap bm(19, 5);
    bm.row(0, 0, 0x81);  // points at x 0 and 7 of row 0
    bm.row(11, 4, 0xFF); // x 11..18 of the last row
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        std::vector<uint8_t> file;
        std::string why;
        ASSERT_TRUE(font::EncodeGridPng(bm, scale, 0x102030, 0xF0E0D0, &file, &why)) << why;
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
                  (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
        // Zero stays in w and h if decoding fails, so the size checks below stop the test before
        // the empty pixel vector is indexed.
        png_uint_32 w = 0, h = 0;
        const std::vector<uint8_t> px = DecodeRgb(file, &w, &h);
        ASSERT_EQ(w, 19u * scale);
        ASSERT_EQ(h, 5u * scale);
        int inked = 0;
        for (png_uint_32 y = 0; y < h; ++y)
            for (png_uint_32 x = 0; x < w; ++x) {
                const uint8_t* p = px.data() + (y * w + x) * 3;
                // Integer division leads a pixel back to its point: at scale 3, x 33 to 35 all
                // give point 11.
                const bool ink = bm.at(static_cast<int>(x) / scale, static_cast<int>(y) / scale);
                inked += ink;
                const std::vector<uint8_t> want = ink ? std::vector<uint8_t>{0x10, 0x20, 0x30} : std::vector<uint8_t>{0xF0, 0xE0, 0xD0};
                ASSERT_EQ(std::vector<uint8_t>(p, p + 3), want) << x << "," << y;
            }
        // The grid has 2 + 8 = 10 points, each a square of scale x scale pixels: 10 at scale 1, 90
        // at scale 3.
        EXPECT_EQ(inked, 10 * scale * scale);
    }
}

TEST(GridPng, RefusesWhatCannotBeAPicture) {
    // Filled beforehand, so the empty check shows that a refusal clears the output.
    std::vector<uint8_t> file{1, 2, 3};
    std::string why;
    EXPECT_FALSE(font::EncodeGridPng(font::GridBitmap(4, 4), 0, 0, 0xFFFFFF, &file, &why));
    EXPECT_TRUE(file.empty());
    EXPECT_NE(why.find("cannot be written"), std::string::npos);
    EXPECT_FALSE(font::EncodeGridPng(font::GridBitmap(0, 4), 1, 0, 0xFFFFFF, &file, &why));
    EXPECT_FALSE(font::EncodeGridPng(font::GridBitmap(70000, 1), 1, 0, 0xFFFFFF, &file, &why));
}
