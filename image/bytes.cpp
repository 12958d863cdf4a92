#include "image/bytes.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNELL_X86 1
#endif

namespace tarnell {

bool ByteView::matches(int64_t off, const void* pattern, size_t len) const {
    if (!inside(off, static_cast<int64_t>(len))) return false;
    return std::memcmp(p_ + off, pattern, len) == 0;
}

namespace {

// The candidates of a block: bit i set for a candidate at base + i. Compared in full in
// order, the first match wins.
inline int64_t FirstOf(uint64_t mask, const uint8_t* data, int64_t base, const uint8_t* pat, size_t len) {
    while (mask) {
        const int bit = __builtin_ctzll(mask);
        if (std::memcmp(data + base + bit, pat, len) == 0) return base + bit;
        mask &= mask - 1;
    }
    return -1;
}

#if TARNELL_X86
// The block scans look at 64 (AVX2) or 32 (SSE2) positions b .. b + 63 at a time, from
// the bytes b + 1 .. b + 64 taken as 16-bit words at even distances j from b + 1: a word
// equal to the pattern's bytes 0 and 1 puts a candidate at b + 1 + j, a word equal to its
// bytes 1 and 2 one at b + j. Every occurrence of the pattern is among the candidates,
// which are then compared in full in order. The pattern is at least 3 bytes long. Each
// scan goes on while its block lies below to and its bytes inside the n bytes, and
// leaves *p at the first position not yet looked at.
constexpr uint64_t kEvenBits = 0x5555555555555555ull;

__attribute__((target("avx2"))) int64_t ScanAvx2(const uint8_t* data, int64_t n, int64_t* p, int64_t to,
                                                 const uint8_t* pat, size_t len) {
    const __m256i w01 = _mm256_set1_epi16(static_cast<short>(pat[0] | (pat[1] << 8)));
    const __m256i w12 = _mm256_set1_epi16(static_cast<short>(pat[1] | (pat[2] << 8)));
    int64_t b = *p;
    // Two blocks at a time while no candidate shows; a pair that shows one is then looked
    // at block by block.
    for (;;) {
        for (; b + 128 <= to && b + 129 <= n; b += 128) {
            const uint8_t* s = data + b + 1;
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
            const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64));
            const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 96));
            const __m256i any = _mm256_or_si256(
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v0, w01), _mm256_cmpeq_epi16(v0, w12)),
                                _mm256_or_si256(_mm256_cmpeq_epi16(v1, w01), _mm256_cmpeq_epi16(v1, w12))),
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v2, w01), _mm256_cmpeq_epi16(v2, w12)),
                                _mm256_or_si256(_mm256_cmpeq_epi16(v3, w01), _mm256_cmpeq_epi16(v3, w12))));
            if (!_mm256_testz_si256(any, any)) break;
        }
        int blocks = 0;
        for (; blocks < 2 && b + 64 <= to && b + 65 <= n; ++blocks, b += 64) {
            const uint8_t* s = data + b + 1;
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
            const __m256i a0 = _mm256_cmpeq_epi16(v0, w01), a1 = _mm256_cmpeq_epi16(v1, w01);
            const __m256i c0 = _mm256_cmpeq_epi16(v0, w12), c1 = _mm256_cmpeq_epi16(v1, w12);
            const __m256i any = _mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(c0, c1));
            if (_mm256_testz_si256(any, any)) continue;
            const uint64_t a = (static_cast<uint32_t>(_mm256_movemask_epi8(a0)) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(a1))) << 32)) & kEvenBits;
            const uint64_t c = (static_cast<uint32_t>(_mm256_movemask_epi8(c0)) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(c1))) << 32)) & kEvenBits;
            const int64_t hit = FirstOf((a << 1) | c, data, b, pat, len);
            if (hit >= 0) {
                *p = b;
                return hit;
            }
        }
        if (blocks == 0) break;
    }
    *p = b;
    return -1;
}

int64_t ScanSse2(const uint8_t* data, int64_t n, int64_t* p, int64_t to, const uint8_t* pat, size_t len) {
    const __m128i w01 = _mm_set1_epi16(static_cast<short>(pat[0] | (pat[1] << 8)));
    const __m128i w12 = _mm_set1_epi16(static_cast<short>(pat[1] | (pat[2] << 8)));
    int64_t b = *p;
    for (; b + 32 <= to && b + 33 <= n; b += 32) {
        const uint8_t* s = data + b + 1;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i a0 = _mm_cmpeq_epi16(v0, w01), a1 = _mm_cmpeq_epi16(v1, w01);
        const __m128i c0 = _mm_cmpeq_epi16(v0, w12), c1 = _mm_cmpeq_epi16(v1, w12);
        const __m128i any = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(c0, c1));
        if (_mm_movemask_epi8(any) == 0) continue;
        const uint64_t a = (static_cast<unsigned>(_mm_movemask_epi8(a0)) |
                            (static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a1))) << 16)) & kEvenBits;
        const uint64_t c = (static_cast<unsigned>(_mm_movemask_epi8(c0)) |
                            (static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c1))) << 16)) & kEvenBits;
        const int64_t hit = FirstOf((a << 1) | c, data, b, pat, len);
        if (hit >= 0) {
            *p = b;
            return hit;
        }
    }
    *p = b;
    return -1;
}

bool g_wide = __builtin_cpu_supports("avx2");
bool HaveAvx2() { return g_wide; }
#endif

}  // namespace

void detail::UseWideScan(bool wide) {
#if TARNELL_X86
    g_wide = wide && __builtin_cpu_supports("avx2");
#else
    (void)wide;
#endif
}

int64_t ByteView::find(int64_t from, int64_t to, const void* pattern, size_t len) const {
    const auto* pat = static_cast<const uint8_t*>(pattern);
    // Positions where the whole pattern lies inside: 0 .. n - len.
    if (from < 0) from = 0;
    const int64_t n = static_cast<int64_t>(n_);
    const int64_t last = n - static_cast<int64_t>(len);
    if (to > last + 1) to = last + 1;
    if (from >= to) return -1;
    if (len == 0) return from;
    int64_t p = from;
#if TARNELL_X86
    if (len >= 3) {
        const int64_t hit = HaveAvx2() ? ScanAvx2(p_, n, &p, to, pat, len) : ScanSse2(p_, n, &p, to, pat, len);
        if (hit >= 0) return hit;
    }
#endif
    // The rest (or all, elsewhere): go to each occurrence of the first byte.
    while (p < to) {
        const void* at = std::memchr(p_ + p, pat[0], static_cast<size_t>(to - p));
        if (!at) return -1;
        p = static_cast<const uint8_t*>(at) - p_;
        if (std::memcmp(p_ + p, pat, len) == 0) return p;
        ++p;
    }
    return -1;
}

}  // namespace tarnell
