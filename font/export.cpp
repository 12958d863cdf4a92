#include "font/export.h"

#include <iterator>
#include <string>

#include "base/utf8.h"
#include "font/cpi.h"
#include "font/psf.h"
#include "font/screen_font.h"
#include "image/layout.h"

namespace tarnell::font {

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildCpiFile(const uint8_t* fontBlock, uint16_t codePage) {
    std::vector<uint8_t> b(std::begin(kCpiSignature), std::end(kCpiSignature));
    b.resize(16, 0);
    Put16(b, 1);     // one pointer
    b.push_back(1);  // of type 1
    Put32(b, 0x17);  // the font information header follows at once
    Put16(b, 1);     // one code page
    // The code page entry header.
    const size_t entry = b.size();
    Put16(b, 28);
    Put32(b, 0);  // offset of the next entry, filled in below
    Put16(b, 1);  // screen device
    for (char c : std::string("EGA     ")) b.push_back(static_cast<uint8_t>(c));
    Put16(b, codePage);
    for (int i = 0; i < 6; ++i) b.push_back(0);
    Put32(b, static_cast<uint32_t>(entry + 28));
    // The code page information header: format 1, three fonts, their length.
    Put16(b, 1);
    Put16(b, 3);
    Put16(b, static_cast<uint16_t>(3 * kScreenFontHeader + kFontBlockBytes));
    for (int height : {16, 14, 8}) {
        int off = 0, size = 0;
        FontAreaFor(height, &off, &size);
        b.push_back(static_cast<uint8_t>(height));
        b.push_back(8);
        Put16(b, 0);
        Put16(b, 256);
        b.insert(b.end(), fontBlock + off, fontBlock + off + size);
    }
    // The last entry points past the fonts, as DOS's files do.
    Set32(b, entry + 2, static_cast<uint32_t>(b.size()));
    return b;
}

std::vector<uint8_t> BuildPsf2(const uint8_t* glyphs, int height, const CodePageChars& cp) {
    std::vector<uint8_t> b(std::begin(kPsf2Magic), std::end(kPsf2Magic));
    Put32(b, 0);       // version
    Put32(b, 32);      // header size
    Put32(b, 1);       // a Unicode table follows
    Put32(b, 256);     // glyphs
    Put32(b, static_cast<uint32_t>(height));  // bytes per glyph
    Put32(b, static_cast<uint32_t>(height));
    Put32(b, 8);
    b.insert(b.end(), glyphs, glyphs + static_cast<size_t>(256) * height);
    for (int c = 0; c < 256; ++c) {
        // Code 0 stands for no character.
        if (cp.has[c] && cp.ch[c] != 0)
            for (char u : Utf8Of(cp.ch[c])) b.push_back(static_cast<uint8_t>(u));
        b.push_back(0xFF);
    }
    return b;
}

}  // namespace tarnell::font
