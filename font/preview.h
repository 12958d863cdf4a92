// The font preview: a 16 x 16 grid of glyphs, cell c = 16 x row + column.
//
// Each cell is 18 x 18 pixels. A glyph row byte of cell (i, j) at glyph row k
// puts bit n at x = 18j + 18 - n, y = 18i + k: bit 7 at x = 18j + 11, bit 0 at
// 18j + 18. Only set bits are drawn. The rasteriser hands whole glyph rows to a
// sink, so a canvas can draw eight points in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/screen_font.h"

namespace tarnell::font {

constexpr int kCellSize = 18;
constexpr int kGridCells = 16;
constexpr int kGridWidth = 289;  // the grid spans x = 11 .. 288
// Height the grid needs for glyphs of this many rows: y = 0 .. 269 + rows.
constexpr int GridHeight(int rows) { return 270 + rows; }

class GlyphRowSink {
public:
    virtual ~GlyphRowSink() = default;
    // One glyph row: bit 7 of bits at x, bit 6 at x + 1, ..., bit 0 at x + 7. Never 0.
    virtual void row(int x, int y, uint8_t bits) = 0;
    // A glyph's height rows at once: rows[k] at (x, y + k), those that are 0 left out. One
    // row() each unless a sink takes them faster.
    virtual void glyph(int x, int y, const uint8_t* rows, int height) {
        for (int k = 0; k < height; ++k)
            if (rows[k] != 0) row(x, y + k, rows[k]);
    }
};

// Draws the grid for glyph data at position glyphs among the count bytes read.
//   - a code c below the aspect word leaves its cell blank;
//   - once aspect + c reaches the number of characters, the rest of that grid row
//     stays blank;
//   - otherwise glyph c is the height bytes at glyphs + c x height, drawn only when
//     they lie wholly inside the bytes read.
// Returns the number of cells drawn from glyph bytes.
int DrawGlyphGrid(const uint8_t* fnt, int count, int64_t glyphs, int height, int16_t aspect,
                  int16_t chars, GlyphRowSink& sink);

// The preview of the screen-font header at pos: nothing when the header does not
// lie wholly inside the bytes read. Returns the cells drawn.
int DrawFontPreview(const uint8_t* fnt, int count, int64_t pos, GlyphRowSink& sink);

// A one-bit bitmap sink (1 = a drawn point), clipped to its size.
class GridBitmap : public GlyphRowSink {
public:
    GridBitmap(int width, int height) : w_(width), h_(height), px_(static_cast<size_t>(width) * height, 0) {}
    void row(int x, int y, uint8_t bits) override;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w_ && y < h_ && px_[static_cast<size_t>(y) * w_ + x] != 0;
    }
    int width() const { return w_; }
    int height() const { return h_; }
    int64_t points() const;

private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

}  // namespace tarnell::font
