// A drawn grid (GridBitmap) as the bytes of a PNG file, through libpng: 8-bit RGB, each grid
// point a square of scale x scale pixels in ink, the rest in paper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/preview.h"

namespace tarnell::font {

// ink and paper as 0xRRGGBB. False, with why set, when the picture cannot be encoded (no points
// to draw, a scale below 1, or a size beyond what a PNG holds).
bool EncodeGridPng(const GridBitmap& bm, int scale, uint32_t ink, uint32_t paper, std::vector<uint8_t>* png,
                   std::string* why);

}  // namespace tarnell::font
