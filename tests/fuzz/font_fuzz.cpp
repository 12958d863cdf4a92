// Any bytes as an image: the font block search, the copy of a real-shaped code page
// and the blanking of the alternate tables stay inside the image's bufsize bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/replace.h"
#include "tests/fixtures/cpi_builder.h"

using namespace tarnell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fixtures::CpiBuilder cpi = [] {
        fixtures::CpiBuilder b;
        b.codePage(437, fixtures::CpiBuilder::Fonts({16, 14, 8}));
        return b;
    }();
    if (size < 1) return 0;
    Image img;
    std::memcpy(img.buff.data(), data + 1, size - 1 < img.buff.size() ? size - 1 : img.buff.size());
    // bufsize as the decode sets it, from the length byte; the first input byte may also
    // give a size the decode would have refused, which the code must still bound.
    img.bufsize = (data[0] & 0x80) ? (data[0] & 0x7F) * 1024 : img.buff[2] * 512;
    const auto before = img.buff;
    const font::ReplaceResult r =
        font::ReplaceFonts(img, cpi.bytes().data(), static_cast<int>(cpi.size()), cpi.lastHeader());
    const int extent = tarnell::ImageExtent(img);
    if (r.font_block < 0) {
        if (img.buff != before) std::abort();
        return 0;
    }
    if (r.font_block < tarnell::kFontSearchStart - 8 || r.font_block + 8 >= extent - tarnell::kFontBlockBytes) std::abort();
    if (img.buff != before)
        for (int i = 0; i < kImageBufSize; ++i)
            if (img.buff[i] != before[i] && (i < r.font_block || i >= extent)) std::abort();
    return 0;
}
