#include "base/bytes.h"

#include <cstring>

namespace tarnell {

bool ConstByteView::matches(int64_t off, const void* pattern, size_t len) const {
    if (!inside(off, static_cast<int64_t>(len))) return false;
    return std::memcmp(p_ + off, pattern, len) == 0;
}

int64_t ConstByteView::find(int64_t from, int64_t to, const void* pattern, size_t len) const {
    const auto* pat = static_cast<const uint8_t*>(pattern);
    // Positions where the whole pattern lies inside: 0 .. n - len.
    if (from < 0) from = 0;
    const int64_t last = static_cast<int64_t>(n_) - static_cast<int64_t>(len);
    if (to > last + 1) to = last + 1;
    if (from >= to) return -1;
    if (len == 0) return from;
    // Each occurrence of the pattern's first byte is a candidate, compared byte by byte
    // (most differ at the second).
    const uint8_t* const end = p_ + to;
    for (const uint8_t* at = p_ + from; at < end; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, pat[0], static_cast<size_t>(end - at)));
        if (!at) return -1;
        size_t i = 1;
        while (i < len && at[i] == pat[i]) ++i;
        if (i == len) return at - p_;
    }
    return -1;
}

}  // namespace tarnell
