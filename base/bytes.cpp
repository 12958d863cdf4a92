#include "base/bytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace tarnell {

bool ConstByteView::matches(int64_t off, const void* pattern, size_t len) const {
    if (!inside(off, static_cast<int64_t>(len))) return false;
    return std::memcmp(p_ + off, pattern, len) == 0;
}

namespace {

// The search looks at the bytes two at a time, as 16-bit words at even addresses. Wherever a
// pattern of three bytes or more lies, one of its first two positions has an even address:
// there stands a word of the pattern's bytes 0 and 1 (the pattern begins at that address) or
// of its bytes 1 and 2 (it begins one byte before). Only where a word equals one of those two
// can the pattern begin; in code-like bytes that is one word in 32,768.
//
// The words are looked at kBlock bytes at a time: a block at an address that is a multiple of
// 64 is first tested as a whole by a loop without branches over aligned loads, which the
// compiler turns into wide compares, and only a block that holds one of the two words is
// walked word by word.
constexpr int64_t kBlock = 256;

struct Words {
    uint16_t first, second;  // the words of bytes 0 and 1 and of bytes 1 and 2, as memory holds them
};

inline uint16_t WordAt(const uint8_t* s, int64_t k) {
    uint16_t w;
    std::memcpy(&w, s + k, 2);
    return w;
}

inline bool PatternAt(const uint8_t* s, int64_t p, const uint8_t* pat, size_t len) {
    return s[p] == pat[0] && std::memcmp(s + p + 1, pat + 1, len - 1) == 0;
}

// The least of (w ^ first) and (w ^ second) over the n bytes of words at q: 0 when a word
// equals either. A loop without branches.
inline uint16_t Least(const uint8_t* q, int64_t n, Words words) {
    uint16_t least = 0xFFFF;
    for (int64_t i = 0; i < n; i += 2) {
        const uint16_t w = WordAt(q, i);
        const uint16_t d1 = static_cast<uint16_t>(w ^ words.first), d2 = static_cast<uint16_t>(w ^ words.second);
        const uint16_t d = d1 < d2 ? d1 : d2;
        least = d < least ? d : least;
    }
    return least;
}

// Word by word over the words at [k, end) (even addresses): the first p in [from, to) that a
// word points at and where the pattern lies, or -1. The candidates come in increasing order.
inline int64_t WalkWords(const uint8_t* s, int64_t k, int64_t end, int64_t from, int64_t to, Words words,
                         const uint8_t* pat, size_t len) {
    for (; k < end; k += 2) {
        const uint16_t w = WordAt(s, k);
        if (w != words.first && w != words.second) continue;
        if (w == words.second && k - 1 >= from && k - 1 < to && PatternAt(s, k - 1, pat, len)) return k - 1;
        if (w == words.first && k >= from && k < to && PatternAt(s, k, pat, len)) return k;
    }
    return -1;
}

// The same answer as WalkWords, kChunk bytes at a time where whole chunks fit: a chunk that
// holds neither word is passed over after one test of it as a whole.
constexpr int64_t kChunk = 32;
inline __attribute__((always_inline)) int64_t WalkChunks(const uint8_t* s, int64_t k, int64_t end, int64_t from, int64_t to, Words words,
                   const uint8_t* pat, size_t len) {
    for (; k + kChunk <= end; k += kChunk) {
        if (Least(s + k, kChunk, words) != 0) continue;
        if (const int64_t r = WalkWords(s, k, k + kChunk, from, to, words, pat, len); r >= 0) return r;
    }
    return WalkWords(s, k, end, from, to, words, pat, len);
}

// The first p in [from, to) where the len >= 3 bytes of pat lie at s + p; the caller has
// checked that s + p + len stays inside the bytes for every such p.
inline __attribute__((always_inline)) int64_t FindWords(const uint8_t* s, int64_t from, int64_t to, const uint8_t* pat, size_t len) {
    const Words words{WordAt(pat, 0), WordAt(pat, 1)};
    // The words that can point into [from, to): those at even addresses from `from` up to
    // `to` itself (a pattern at to - 1 is found by the word at to). The last one ends at
    // to + 1 < to - 1 + len, inside the bytes.
    const int64_t end = to + 1;
    int64_t k = from + static_cast<int64_t>(reinterpret_cast<uintptr_t>(s + from) & 1);
    // Up to the first block's address, a multiple of 64.
    int64_t a = from + static_cast<int64_t>((64 - (reinterpret_cast<uintptr_t>(s + from) & 63)) & 63);
    if (a + kBlock > end) {
        // Too few for a block: word by word up to a multiple of 64, then by chunks.
        if (a > end) a = end;
        if (const int64_t r = WalkWords(s, k, a, from, to, words, pat, len); r >= 0) return r;
        return WalkChunks(s, a, end, from, to, words, pat, len);
    }
    if (const int64_t r = WalkWords(s, k, a, from, to, words, pat, len); r >= 0) return r;
    for (; a + kBlock <= end; a += kBlock) {
        if (Least(s + a, kBlock, words) != 0) continue;
        if (const int64_t r = WalkChunks(s, a, a + kBlock, from, to, words, pat, len); r >= 0) return r;
    }
    return WalkChunks(s, a, end, from, to, words, pat, len);
}

// FindWords built for the base instruction set and for processors with 32-byte and with 64-byte
// compares. Which one runs is chosen once, from what the C library found out about the processor
// when it started (no instruction of the processor is asked again).
using FindFn = int64_t (*)(const uint8_t*, int64_t, int64_t, const uint8_t*, size_t);

int64_t FindWordsBase(const uint8_t* s, int64_t from, int64_t to, const uint8_t* pat, size_t len) {
    return FindWords(s, from, to, pat, len);
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#define TARNELL_PICKS_COMPARES 1
__attribute__((target("avx2"))) int64_t FindWords32(const uint8_t* s, int64_t from, int64_t to, const uint8_t* pat,
                                                    size_t len) {
    return FindWords(s, from, to, pat, len);
}
__attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
int64_t FindWords64(const uint8_t* s, int64_t from, int64_t to, const uint8_t* pat, size_t len) {
    return FindWords(s, from, to, pat, len);
}
#endif

FindFn PickFind() {
#ifdef TARNELL_PICKS_COMPARES
    if (CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
        CPU_FEATURE_ACTIVE(AVX512VL))
        return FindWords64;
    if (CPU_FEATURE_ACTIVE(AVX2)) return FindWords32;
#endif
    return FindWordsBase;
}

// The byte sum, sixteen (or 32) bytes at a time in four sums of byte lanes that wrap at 256 as
// the result does: four adds of byte lanes with no carry between them per 64 (or 128) bytes,
// and one sum of the lanes at the end.
using SumFn = uint8_t (*)(const uint8_t*, size_t);

inline uint8_t SumTail(unsigned s, const uint8_t* p, size_t i, size_t n) {
    for (; i < n; ++i) s += p[i];
    return static_cast<uint8_t>(s);
}

#if defined(__SSE2__)
uint8_t SumBytesBase(const uint8_t* p, size_t n) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        a0 = _mm_add_epi8(a0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        a1 = _mm_add_epi8(a1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)));
        a2 = _mm_add_epi8(a2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32)));
        a3 = _mm_add_epi8(a3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48)));
    }
    const __m128i lanes = _mm_sad_epu8(_mm_add_epi8(_mm_add_epi8(a0, a1), _mm_add_epi8(a2, a3)), _mm_setzero_si128());
    const unsigned s = static_cast<unsigned>(_mm_cvtsi128_si32(lanes)) +
                       static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
    return SumTail(s, p, i, n);
}
#else
uint8_t SumBytesBase(const uint8_t* p, size_t n) { return SumTail(0, p, 0, n); }
#endif

#ifdef TARNELL_PICKS_COMPARES
__attribute__((target("avx2"))) uint8_t SumBytes32(const uint8_t* p, size_t n) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        a0 = _mm256_add_epi8(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        a1 = _mm256_add_epi8(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
        a2 = _mm256_add_epi8(a2, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64)));
        a3 = _mm256_add_epi8(a3, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96)));
    }
    const __m256i lanes =
        _mm256_sad_epu8(_mm256_add_epi8(_mm256_add_epi8(a0, a1), _mm256_add_epi8(a2, a3)), _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    const unsigned s = static_cast<unsigned>(_mm_cvtsi128_si32(half)) +
                       static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
    return SumTail(s, p, i, n);
}
#endif

// The variants this processor runs, the widest last.
struct SumVariants {
    SumFn fn[2] = {SumBytesBase, nullptr};
    int count = 1;
};

SumVariants PickSums() {
    SumVariants v;
#ifdef TARNELL_PICKS_COMPARES
    if (CPU_FEATURE_ACTIVE(AVX2)) v.fn[v.count++] = SumBytes32;
#endif
    return v;
}

const SumVariants& Sums() {
    static const SumVariants chosen = PickSums();
    return chosen;
}

}  // namespace

uint8_t SumBytes(const uint8_t* p, size_t n) {
    static const SumFn widest = Sums().fn[Sums().count - 1];
    return widest(p, n);
}

int SumBytesVariants() { return Sums().count; }

uint8_t SumBytesWith(int variant, const uint8_t* p, size_t n) {
    if (variant < 0 || variant >= Sums().count) return SumBytes(p, n);
    return Sums().fn[variant](p, n);
}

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
    if (len == 2) {
        // Each place of the first byte in turn, found by memchr.
        for (int64_t p = from; p < to;) {
            const void* at = std::memchr(p_ + p, pat[0], static_cast<size_t>(to - p));
            if (!at) return -1;
            p = static_cast<const uint8_t*>(at) - p_;
            if (p_[p + 1] == pat[1]) return p;
            ++p;
        }
        return -1;
    }
    static const FindFn chosen = PickFind();
    return chosen(p_, from, to, pat, len);
}

}  // namespace tarnell
