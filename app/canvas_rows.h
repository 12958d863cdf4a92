// Glyph rows gathered from a rasteriser and handed to a canvas in one call.
#pragma once

#include <vector>

#include "app/rte/rte.h"
#include "font/preview.h"

namespace tarnell::app {

class CanvasRows final : public font::GlyphRowSink {
public:
    // Room for a whole grid of 16-row glyphs from the start: no row is moved as the rows come in.
    CanvasRows(int panel, int control) : panel_(panel), control_(control) { rows_.reserve(256 * 16); }
    void row(int x, int y, uint8_t bits) override { rows_.push_back({x, y, bits}); }
    void glyph(int x, int y, const uint8_t* bits, int height) override {
        for (int k = 0; k < height; ++k)
            if (bits[k] != 0) rows_.push_back({x, y + k, bits[k]});
    }
    void draw() const { CanvasDrawBitRows(panel_, control_, rows_.data(), rows_.size()); }

private:
    int panel_, control_;
    std::vector<BitRow> rows_;
};

}  // namespace tarnell::app
