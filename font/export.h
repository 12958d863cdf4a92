// The image's own fonts written out as files other programs read.
#pragma once

#include <cstdint>
#include <vector>

#include "font/codepage.h"

namespace tarnell::font {

// A code page file with one EGA code page entry: number codePage, screen device,
// its 16-, 14- and 8-row fonts of 256 characters taken from the font block bytes
// (9,728: the 8-, 14- and 16-row fonts one behind the other). The entry chain, the
// font count and the font data length are filled in as DOS's own files have them.
std::vector<uint8_t> BuildCpiFile(const uint8_t* fontBlock, uint16_t codePage);

// A PSF2 console font of 256 glyphs, 8 pixels wide and height rows (glyphs: 256 x
// height bytes), with a Unicode table giving each glyph the code page's character
// for its code (glyphs of codes without a character get an empty entry).
std::vector<uint8_t> BuildPsf2(const uint8_t* glyphs, int height, const CodePageChars& cp);

}  // namespace tarnell::font
