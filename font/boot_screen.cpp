/*
 * Turns text into glyph rows: the byte picks its glyph in the table by code x height, and the row
 * bytes with ink go to the sink with their pixel position.
 */
#include "font/boot_screen.h"

namespace tarnell::font {

int DrawBootScreen(const std::vector<std::string>& lines, const uint8_t* glyphs, int height, GlyphRowSink& sink) {
    if (!glyphs || height <= 0) return 0;
    int cells = 0;
    for (size_t row = 0; row < lines.size() && row < static_cast<size_t>(kScreenRows); ++row) {
        const std::string& line = lines[row];
        for (size_t col = 0; col < line.size() && col < static_cast<size_t>(kScreenColumns); ++col) {
            const uint8_t code = static_cast<uint8_t>(line[col]);
            if (code == 0) break;
            const uint8_t* g = glyphs + static_cast<size_t>(code) * static_cast<size_t>(height);
            const int x = static_cast<int>(col) * kScreenCellWidth, y = static_cast<int>(row) * height;
            // Empty rows are not sent. At height 16, the cell in row 1, column 2 starts at x 16, y
            // 16.
            for (int k = 0; k < height; ++k)
                if (g[k]) sink.row(x, y + k, g[k]);
            ++cells;
        }
    }
    return cells;
}

}  // namespace tarnell::font
