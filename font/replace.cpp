#include "font/replace.h"

#include <algorithm>
#include <cstring>

#include "image/bytes.h"

namespace tarnell::font {

int ImageExtent(const Image& img) {
    return std::clamp(img.bufsize, 0, static_cast<int>(img.buff.size()));
}

int FindFontBlock(const Image& img) {
    const int extent = ImageExtent(img);
    const ByteView in(const_cast<uint8_t*>(img.buff.data()), static_cast<size_t>(extent));
    // The first position from 6,144 on, below extent - 9,728, where the rows stand.
    const int64_t p = in.find(kFontSearchStart, extent - kFontBlockBytes, kSmileRows, sizeof kSmileRows);
    return p < 0 ? -1 : static_cast<int>(p) - 8;
}

void CopyCodePageFonts(Image& img, int F, const uint8_t* fnt, int count, int64_t pos,
                       CopyRound rounds[3]) {
    const int64_t extent = ImageExtent(img);
    for (int r = 0; r < 3; ++r) {
        CopyRound& round = rounds[r];
        round = CopyRound{};
        round.font = ReadScreenFont(fnt, count, pos);
        const ScreenFont& f = round.font;
        if (!Copyable(f)) continue;
        round.copied_font = true;
        int areaOff = 0, areaSize = 0;
        FontAreaFor(f.height, &areaOff, &areaSize);
        const int64_t areaBegin = std::max<int64_t>(static_cast<int64_t>(F) + areaOff, 0);
        const int64_t areaEnd = std::min<int64_t>(static_cast<int64_t>(F) + areaOff + areaSize, extent);
        const int64_t len = f.glyph_bytes();
        const int64_t src = f.glyphs();
        const int64_t dst = static_cast<int64_t>(F) + areaOff + f.aspect;
        // Byte i goes from src + i to dst + i; keep the i for which both lie inside.
        const int64_t lo = std::max<int64_t>({0, areaBegin - dst, -src});
        const int64_t hi = std::min<int64_t>({len, areaEnd - dst, static_cast<int64_t>(count) - src});
        if (lo < hi) {
            std::memmove(img.buff.data() + dst + lo, fnt + src + lo, static_cast<size_t>(hi - lo));
            round.dest = dst + lo;
            round.bytes = hi - lo;
        }
        pos = src + len;
    }
}

AltTables BlankAlternateTables(Image& img, int F) {
    AltTables t;
    const int64_t extent = ImageExtent(img);
    ByteView out(img.buff.data(), static_cast<size_t>(extent));
    const int64_t q0 = static_cast<int64_t>(F) + kAltTable14;
    t.recognised = out.inside(q0, 32) && out.u16(q0) == 0x001D && out.u16(q0 + 15) == 0x0022 &&
                   out.u16(q0 + 30) == 0x002B;
    if (!t.recognised) return t;
    int64_t q = q0;
    while (q < extent && out.u8(q) != 0) {
        out.fill(q, 15, 0);
        q += 15;
        ++t.entries14;
    }
    q += 1;
    while (q < extent && out.u8(q) != 0) {
        out.fill(q, 17, 0);
        q += 17;
        ++t.entries16;
    }
    t.ended_at_image_end = q >= extent;
    return t;
}

ReplaceResult ReplaceFonts(Image& img, const uint8_t* fnt, int count, int64_t pos) {
    ReplaceResult res;
    res.font_block = FindFontBlock(img);
    if (res.font_block < 0) return res;
    CopyCodePageFonts(img, res.font_block, fnt, count, pos, res.rounds);
    res.tables = BlankAlternateTables(img, res.font_block);
    return res;
}

}  // namespace tarnell::font
