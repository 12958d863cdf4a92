#include "image/bytes.h"

#include <cstring>

namespace tarnell {

bool ByteView::matches(int64_t off, const void* pattern, size_t len) const {
    if (!inside(off, static_cast<int64_t>(len))) return false;
    return std::memcmp(p_ + off, pattern, len) == 0;
}

}  // namespace tarnell
