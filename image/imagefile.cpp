/*
 * Loads outside bytes into the fixed-size buffer, tests the signature word and words the refusal
 * for a length that cannot be saved.
 */
#include "image/imagefile.h"

#include <cstring>

namespace tarnell {

void FillForLoad(Image& img) { img.buff.fill(kLoadFill); }

void LoadImageBytes(Image& img, const uint8_t* data, size_t count) {
    FillForLoad(img);
    const size_t n = count < img.buff.size() ? count : img.buff.size();
    // With a count of 0 the copy is skipped, so data may then be null and the buffer stays all
    // fill.
    if (n > 0) std::memcpy(img.buff.data(), data, n);
}

bool HasRomSignature(const Image& img) { return img.bytes().u16(0) == kRomSignature; }

std::string SaveSizeProblem(int bufsize) {
    if (bufsize >= 1 && bufsize <= kImageBufSize) return {};
    if (bufsize <= 0) return "The image length byte is 0: there is no image to save!\nNothing was written.";
    return "The image length byte gives " + std::to_string(bufsize) +
           " bytes, more than the 65536-byte buffer holds!\nNothing was written.";
}

}  // namespace tarnell
