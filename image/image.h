// The video BIOS image being edited and the locations decoded from it.
//
// Locations are offsets into buff, never pointers; -1 means "none".
#pragma once

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "image/layout.h"

namespace tarnell {

struct Image {
    std::array<uint8_t, kImageBufSize> buff;
    int bufsize = 0;              // byte 2 x 512, set by the decode
    int GeForce = 0;              // generation of the last supported image, 0 until one decodes
    int NewVersion = 0;           // layout flag of the last supported image
    int ConfigBlockPTR = kNone;   // kConfigBlock once a supported image decoded
    int bmp_GenInitTblPTR = kNone;

    // Clock and memory tables of the last supported image.
    int COREptr = kNone;          // core clock list
    int MEMptr = kNone;           // memory clock list (generation 2) or word (generation 3)
    std::array<int, 16> bmp_MemInitTblPTR{};  // record locations (generations 1 and 2)

    // Info area 2, as found by the last decode.
    int SecondTextIdx = 0;
    int SecondTextSize = 0;

    Image() { buff.fill(0xFF); }

    ByteView bytes() { return ByteView(buff.data(), buff.size()); }
    ConstByteView bytes() const { return ConstByteView(buff.data(), buff.size()); }
};

// The bytes of the buffer the image covers (image/layout.h).
inline int ImageExtent(const Image& img) { return ImageExtent(img.bufsize); }

}  // namespace tarnell
