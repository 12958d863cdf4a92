/*
 * Expands a one-bit grid into an RGB buffer and has libpng's simplified API encode that buffer in
 * memory. The size limits come before the allocation, and every failure leaves the output vector
 * empty with a reason set.
 */
#include "font/png.h"

#include <png.h>

#include <cstdlib>

namespace tarnell::font {

bool EncodeGridPng(const GridBitmap& bm, int scale, uint32_t ink, uint32_t paper, std::vector<uint8_t>* png,
                   std::string* why) {
    png->clear();
    // Both sides are computed in 64 bits, so a huge scale cannot overflow before the limits are
    // tested.
    const int64_t w = static_cast<int64_t>(bm.width()) * scale, h = static_cast<int64_t>(bm.height()) * scale;
    // A PNG holds at most 2^31 - 1 pixels a side; far less keeps the pixel buffer sane.
    if (scale < 1 || w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > (int64_t{1} << 28)) {
        *why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels cannot be written";
        return false;
    }
    const uint8_t inkRgb[3] = {static_cast<uint8_t>(ink >> 16), static_cast<uint8_t>(ink >> 8), static_cast<uint8_t>(ink)};
    const uint8_t paperRgb[3] = {static_cast<uint8_t>(paper >> 16), static_cast<uint8_t>(paper >> 8),
                                 static_cast<uint8_t>(paper)};
    // The limit of 2^28 pixels caps this at 805,306,368 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 3));
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = pixels.data() + static_cast<size_t>(y * w * 3);
        for (int64_t x = 0; x < w; ++x, p += 3) {
            // The division maps scale pixels to one point: at scale 4, x = 0 to 3 read point 0 and
            // x = 4 to 7 point 1.
            const uint8_t* c = bm.at(static_cast<int>(x / scale), static_cast<int>(y / scale)) ? inkRgb : paperRgb;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // First the size the encoded file needs, then the file into a buffer of that size.
    png_alloc_size_t size = 0;
    // A null buffer makes libpng report only the size; a row stride of 0 means rows packed without
    // padding.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) && size > 0) {
        png->resize(size);
        if (png_image_write_to_memory(&image, png->data(), &size, 0, pixels.data(), 0, nullptr)) {
            png->resize(size);
            return true;
        }
    }
    *why = std::string("the PNG could not be encoded (") + image.message + ")";
    png_image_free(&image);
    png->clear();
    return false;
}

}  // namespace tarnell::font
