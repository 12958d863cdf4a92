/*
 * Walks the character codes of a 16 x 16 grid over font bytes and hands each glyph that passes the
 * range tests to a sink, which does the drawing. GridBitmap is such a sink and keeps one byte per
 * point.
 */
#include "font/preview.h"

namespace tarnell::font {

int DrawGlyphGrid(const uint8_t* fnt, int count, int64_t glyphs, int height, int16_t aspect,
                  int16_t chars, GlyphRowSink& sink) {
    if (fnt == nullptr || count <= 0 || height < 0) return 0;
    int drawn = 0;
    for (int i = 0; i < kGridCells; ++i) {
        for (int j = 0; j < kGridCells; ++j) {
            const int c = kGridCells * i + j;
            if (c < aspect) continue;
            // With aspect 32 and 100 characters this stops at code 68. The break leaves only the
            // inner loop, but later rows hold larger codes and stop at their first cell.
            if (aspect + c >= chars) break;
            // Only glyphs whose every byte the read delivered.
            const int64_t start = glyphs + static_cast<int64_t>(c) * height;
            if (start < 0 || start + height > count) continue;
            sink.glyph(kCellSize * j + kCellSize - 7, kCellSize * i, fnt + start, height);
            ++drawn;
        }
    }
    return drawn;
}

int DrawFontPreview(const uint8_t* fnt, int count, int64_t pos, GlyphRowSink& sink) {
    const ScreenFont f = ReadScreenFont(fnt, count, pos);
    if (!f.inside) return 0;
    return DrawGlyphGrid(fnt, count, f.glyphs(), f.height, f.aspect, f.count, sink);
}

void GridBitmap::row(int x, int y, uint8_t bits) {
    for (int n = 7; n >= 0; --n) {
        if (!(bits & (1u << n))) continue;
        const int px = x + 7 - n;
        // Clipping is per point, so a glyph across the edge keeps its visible part.
        if (px >= 0 && y >= 0 && px < w_ && y < h_) px_[static_cast<size_t>(y) * w_ + px] = 1;
    }
}

int64_t GridBitmap::points() const {
    int64_t n = 0;
    for (uint8_t v : px_) n += v;
    return n;
}

}  // namespace tarnell::font
