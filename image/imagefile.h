// The rules for moving a whole image between the buffer and the outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace tarnell {

constexpr uint8_t kLoadFill = 0xFF;
constexpr uint16_t kRomSignature = 0xAA55;

// Fills the whole buffer with 0xFF, then copies the first min(count, 65,536) bytes.
void LoadImageBytes(Image& img, const uint8_t* data, size_t count);
// Fills the whole buffer with 0xFF (before a read into it).
void FillForLoad(Image& img);
// The word at offset 0 is 0xAA55 (bytes 0x55, 0xAA).
bool HasRomSignature(const Image& img);

// Why the image cannot be saved as it stands: empty when bufsize lies in
// 1 .. 65,536, else the message telling the user.
std::string SaveSizeProblem(int bufsize);

}  // namespace tarnell
