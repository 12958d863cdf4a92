#include "base/bytes.h"

#include <cstring>

namespace tarnell {

bool ConstByteView::matches(int64_t off, const void* pattern, size_t len) const {
    if (!inside(off, static_cast<int64_t>(len))) return false;
    return std::memcmp(p_ + off, pattern, len) == 0;
}

namespace {

// Positions are looked at kBlock at a time: a block is first tested as a whole for any place
// where the pattern's first two bytes stand side by side (a loop without branches, which
// the compiler turns into wide compares), and only a block that has one is walked.
// In code-like bytes one place in 65,536 passes that test, against one in 256 for a
// single byte, so almost every block is passed over in a few instructions.
constexpr int64_t kBlock = 256;

// The first of the kBlock positions at q where the whole pattern lies, or -1.
int64_t WalkBlock(const uint8_t* q, const uint8_t* pat, size_t len) {
    for (int64_t k = 0; k < kBlock; ++k)
        if (q[k] == pat[0] && std::memcmp(q + k + 1, pat + 1, len - 1) == 0) return k;
    return -1;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Built three times: for processors with 64-byte and with 32-byte compares and for the base
// instruction set;
// the loader picks the one the processor runs.
#define TARNELL_WIDE_COMPARES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TARNELL_WIDE_COMPARES
#endif

// The first p in [from, to) where the len >= 2 bytes of pat lie at s + p; the caller has
// checked that s + p + len stays inside the bytes for every such p.
TARNELL_WIDE_COMPARES
int64_t FindPair(const uint8_t* s, int64_t from, int64_t to, const uint8_t* pat, size_t len) {
    const uint8_t a = pat[0], b = pat[1];
    int64_t p = from;
    for (; to - p >= kBlock; p += kBlock) {
        const uint8_t* q = s + p;
        // 0 where both bytes match; the block's least value is 0 when any place does.
        uint8_t least = 0xFF;
        for (int64_t k = 0; k < kBlock; ++k) {
            const uint8_t d = static_cast<uint8_t>((q[k] ^ a) | (q[k + 1] ^ b));
            least = d < least ? d : least;
        }
        if (least != 0) continue;
        if (const int64_t k = WalkBlock(q, pat, len); k >= 0) return p + k;
    }
    for (; p < to; ++p)
        if (s[p] == a && std::memcmp(s + p + 1, pat + 1, len - 1) == 0) return p;
    return -1;
}

}  // namespace

int64_t ConstByteView::find(int64_t from, int64_t to, const void* pattern, size_t len) const {
    const auto* pat = static_cast<const uint8_t*>(pattern);
    // Positions where the whole pattern lies inside: 0 .. n - len.
    if (from < 0) from = 0;
    const int64_t last = static_cast<int64_t>(n_) - static_cast<int64_t>(len);
    if (to > last + 1) to = last + 1;
    if (from >= to) return -1;
    if (len == 0) return from;
    if (len == 1) {
        const void* at = std::memchr(p_ + from, pat[0], static_cast<size_t>(to - from));
        return at ? static_cast<const uint8_t*>(at) - p_ : -1;
    }
    return FindPair(p_, from, to, pat, len);
}

}  // namespace tarnell
