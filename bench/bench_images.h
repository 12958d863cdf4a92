// The images the benchmarks work on.
#pragma once

#include <cstdint>
#include <vector>

namespace tarnell::bench {

// A 64 KiB GeForce2 image (newer layout) as dumped from a card: every table, both info
// areas and a font block, the space between them filled with code-like bytes, and the
// two clock lists near the end, so the clock list search walks nearly the whole image.
// The byte kAbsentByte occurs nowhere in it. variant changes the identification words
// only (to make many distinct files).
std::vector<uint8_t> WorstCaseImage(unsigned variant = 0);

constexpr uint8_t kAbsentByte = 0xA7;
constexpr int kCoreListAt = 0xFF00;
constexpr int kMemListAt = 0xFF40;

}  // namespace tarnell::bench
