// Small patches over a valid image (or any bytes as an image; see fuzz_common.h): the font
// block search, the copy of a real-shaped code page and the blanking of the alternate tables
// stay inside the image's bufsize bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/replace.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fixtures::CpiBuilder cpi = [] {
        fixtures::CpiBuilder b;
        b.codePage(437, fixtures::CpiBuilder::Fonts({16, 14, 8}));
        return b;
    }();
    static fuzz::LaidImage laid;  // 64 KiB each: kept off the stack
    static Image before;
    fuzz::LayImage(data, size, laid);
    Image& img = laid.image;
    // bufsize as the decode sets it, from the length byte; the first byte of the rest of the
    // input may also give a size the decode would have refused, which the code must still bound.
    const uint8_t sizeByte = laid.in.rest_size > 0 ? laid.in.rest[0] : 0;
    img.bufsize = (sizeByte & 0x80) ? (sizeByte & 0x7F) * 1024 : img.buff[2] * 512;
    before.buff = img.buff;
    const font::ReplaceResult r =
        font::ReplaceFonts(img, cpi.bytes().data(), static_cast<int>(cpi.size()), cpi.lastHeader());
    const int extent = tarnell::ImageExtent(img);
    if (r.font_block < 0) {
        Check(std::memcmp(img.buff.data(), before.buff.data(), kImageBufSize) == 0);
        return 0;
    }
    Check(r.font_block >= tarnell::kFontSearchStart - 8 && r.font_block + 8 < extent - tarnell::kFontBlockBytes);
    fuzz::Ranges inside;
    inside.allow(r.font_block, extent);
    Check(inside.onlyInside(img.buff.data(), before.buff.data(), kImageBufSize));
    return 0;
}
