// The program's one instance of each piece of shared state, under the names the
// routines use. The core routines take this state as arguments; only app/ uses
// these globals directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace tarnell::app {

// Window handles (set at start-up).
inline int mp = -1;  // main window, resource 2
inline int fp = -1;  // font window, resource 1
inline int bp = -1;  // boot screen window, resource 3

// Live clock control may touch the card: the start-up image was supported.
inline int CanChangeClocks = 0;

// The image being edited and its decoded locations.
inline Image image;
inline auto& buff = image.buff;
inline int& bufsize = image.bufsize;
inline int& GeForce = image.GeForce;

// Result of the last decode: 0 when the image in buff decoded as supported.
inline int LastDecodeResult = 1;

// Info box edits and the outcome of the last info box check.
inline int Info1changed = 0;
inline int Info2changed = 0;
inline int LOSTED = 0;

// Path shared by the open and save commands: room for the longest path the system
// takes (4,095 bytes and the terminating 0).
constexpr size_t kPathBufferSize = 4096;
inline char filename[kPathBufferSize] = "";

// Code page buffer: the start of the last accepted code page file, and how many bytes it holds.
inline std::array<uint8_t, 100000> fntbuff{};
inline int fntcount = 0;

}  // namespace tarnell::app
