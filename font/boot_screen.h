// The boot screen as the sign-on text and the image's font draw it: an 80 x 25 text-mode
// screen, each cell 8 pixels wide and as tall as the font's glyphs (640 x 400 for the
// 16-row font, 640 x 350 for the 14-row one). Where on the screen a card's own code puts
// the text is not known here: the lines start at the top left, one per text row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/preview.h"

namespace tarnell::font {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCellWidth = 8;
constexpr int BootScreenWidth() { return kScreenColumns * kScreenCellWidth; }
constexpr int BootScreenHeight(int glyphRows) { return kScreenRows * glyphRows; }
// Light grey on black, as a text-mode screen shows text by default (0xRRGGBB).
constexpr uint32_t kBootScreenInk = 0xAAAAAA;
constexpr uint32_t kBootScreenPaper = 0x000000;

// Draws the lines (bytes; byte 0 ends a line) one per text row from the top left, each
// byte as its glyph of the 256 x height glyph bytes: a line is cut at column 80 and
// lines beyond row 25 are not drawn. Returns the cells drawn.
int DrawBootScreen(const std::vector<std::string>& lines, const uint8_t* glyphs, int height, GlyphRowSink& sink);

}  // namespace tarnell::font
