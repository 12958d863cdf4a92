/*
 * Decodes font headers from a code page file's bytes and steps from font to font. Both walks read
 * a header within bounds, then add header and glyph sizes to reach the next. One passes over fonts
 * of any height, the other only over those the copy can place.
 */
#include "font/screen_font.h"

#include "base/bytes.h"
#include "image/layout.h"

namespace tarnell::font {

ScreenFont ReadScreenFont(const uint8_t* fnt, int count, int64_t pos) {
    ScreenFont f;
    f.pos = pos;
    if (fnt == nullptr || count <= 0) return f;
    const ConstByteView in(fnt, static_cast<size_t>(count));
    if (!in.inside(pos, kScreenFontHeader)) return f;
    f.inside = true;
    f.height = in.u8(pos);
    f.width = in.u8(pos + 1);
    f.aspect = in.s16(pos + 2);
    f.count = in.s16(pos + 4);
    return f;
}

bool FontAreaFor(int height, int* offset, int* size) {
    const FontArea* a = FontAreaOf(height);
    if (!a) return false;
    *offset = a->offset;
    *size = a->size;
    return true;
}

bool Copyable(const ScreenFont& f) {
    int off, size;
    return f.inside && f.count >= 0 && FontAreaFor(f.height, &off, &size);
}

std::vector<ScreenFont> CodePageRounds(const uint8_t* fnt, int count, int64_t pos) {
    std::vector<ScreenFont> rounds;
    for (int r = 0; r < 3; ++r) {
        ScreenFont f = ReadScreenFont(fnt, count, pos);
        rounds.push_back(f);
        // A 256-character, 8-row font at 0 moves pos to 6 + 2,048 = 2,054; otherwise pos stays and
        // later rounds reread the same header.
        if (Copyable(f)) pos = f.glyphs() + f.glyph_bytes();
    }
    return rounds;
}

std::vector<ScreenFont> StoredFonts(const uint8_t* fnt, int count, int64_t pos, int maxFonts) {
    std::vector<ScreenFont> fonts;
    for (int i = 0; i < maxFonts; ++i) {
        const ScreenFont f = ReadScreenFont(fnt, count, pos);
        // A negative count could send pos backwards.
        if (!f.inside || f.count < 0) break;
        fonts.push_back(f);
        pos = f.glyphs() + f.glyph_bytes();
    }
    return fonts;
}

}  // namespace tarnell::font
