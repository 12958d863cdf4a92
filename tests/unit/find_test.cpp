// ConstByteView::find and ByteSum against the plain walks they stand for: the same answer for
// every range, pattern and buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/bytes.h"
#include "image/identify.h"
#include "image/image.h"

using namespace tarnell;

namespace {

// Position by position, as the searches were written before find.
int64_t Walk(const ConstByteView& b, int64_t from, int64_t to, const uint8_t* pat, size_t len) {
    // The range limits where a match may start, not where it ends: a pattern that starts at to - 1
    // still counts if the buffer holds all of it. Callers pass positions from -3 to past the end,
    // so matches has to turn those down itself.
    for (int64_t p = from; p < to; ++p)
        if (b.matches(p, pat, len)) return p;
    // Also the answer for an empty or reversed range, where the loop never runs.
    return -1;
}

// A buffer of few distinct bytes, so partial and whole matches are everywhere.
std::vector<uint8_t> Sparse(std::mt19937& rng, size_t n, const std::vector<uint8_t>& pat) {
    std::vector<uint8_t> v(n);
    std::uniform_int_distribution<int> pick(0, 3), at(0, 199);
    // Draws from the first four pattern bytes. For a shorter pattern the index wraps round: with
    // three bytes, a draw of 3 takes byte 0 again.
    for (auto& x : v) x = pat[static_cast<size_t>(pick(rng)) % pat.size()];
    // About one position in 200 gets the whole pattern. Adding the length to i, instead of
    // subtracting it from n, keeps the unsigned sum right when the buffer is shorter than the
    // pattern.
    for (size_t i = 0; i + pat.size() <= n; ++i)
        if (at(rng) == 0) std::memcpy(v.data() + i, pat.data(), pat.size());
    return v;
}

}  // namespace

TEST(FindTest, SameAnswerAsTheWalk) {
    // A fixed seed lets a failure be repeated with the same standard library.
    std::mt19937 rng(8);
    const std::vector<std::vector<uint8_t>> patterns = {
        {0x34, 0xD4, 0x03, 0x3C}, {'E', 'G', 'A', ' ', ' ', ' ', ' ', ' '}, {0x7E, 0x81, 0xA5, 0x81},
        {0xAA, 0xAA, 0xAA}, {0x00, 0x00, 0x00, 0x00}, {0x12, 0x34}, {0x55}};
    for (const auto& pat : patterns) {
        // The lengths lie closely around 32, 64, 128, 256 and 512, where a search that works in
        // blocks changes over to its remainder.
        for (size_t n : {0u, 1u, 3u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 66u, 127u, 129u, 255u, 256u, 257u, 258u, 511u, 513u, 1000u, 4099u}) {
            std::vector<uint8_t> v = Sparse(rng, n, pat);
            ByteView b(v.data(), v.size());
            // Three positions beyond either end are drawn too, and from may lie behind to; find
            // must give -1 for those reversed ranges, as Walk does.
            std::uniform_int_distribution<int64_t> pos(-3, static_cast<int64_t>(n) + 3);
            for (int k = 0; k < 60; ++k) {
                int64_t from = pos(rng), to = pos(rng);
                // The first turn always covers the whole buffer, which random ends would seldom
                // do.
                if (k == 0) from = 0, to = static_cast<int64_t>(n);
                ASSERT_EQ(b.find(from, to, pat.data(), pat.size()), Walk(b, from, to, pat.data(), pat.size()))
                    << "n " << n << " from " << from << " to " << to << " pattern length " << pat.size();
            }
        }
    }
}

TEST(FindTest, EveryOccurrenceOfAWalkIsFoundInOrder) {
    // A 64 KiB buffer of one byte with the pattern at every distance from a block edge.
    const uint8_t pat[4] = {0x34, 0xD4, 0x03, 0x3C};
    // The fill byte is the pattern's first byte, so a search that looks for that byte alone meets
    // a false start at nearly every position.
    std::vector<uint8_t> v(65536, 0x34);
    // 61 shares no factor with 64, so over the more than 1,000 copies the starts take on all 64
    // distances from a block edge.
    for (int64_t at = 0x180; at + 4 <= 65536; at += 61) std::memcpy(v.data() + at, pat, 4);
    ByteView b(v.data(), v.size());
    int64_t p = 0;
    while (true) {
        const int64_t want = Walk(b, p, 65536 - 64, pat, 4);
        ASSERT_EQ(b.find(p, 65536 - 64, pat, 4), want) << p;
        if (want < 0) break;
        // The next search starts one past the match, and from the walk's answer. p therefore grows
        // in each turn and the loop ends.
        p = want + 1;
    }
    // Overlapping occurrences: each position, not only every other one.
    std::vector<uint8_t> w(300, 0xAA);
    ByteView c(w.data(), w.size());
    const uint8_t three[3] = {0xAA, 0xAA, 0xAA};
    // The last whole match starts at 297; from 298 on there is no room for three bytes and both
    // sides must give -1.
    for (int64_t from = 0; from < 300; ++from) ASSERT_EQ(c.find(from, 300, three, 3), Walk(c, from, 300, three, 3));
}

TEST(FindTest, SameAnswerWhereverTheBytesStartInMemory) {
    // The search reads the bytes by the addresses they have: a view may start at any of them.
    std::mt19937 rng(21);
    const std::vector<std::vector<uint8_t>> patterns = {{0x34, 0xD4, 0x03, 0x3C}, {0xAA, 0xAA, 0xAA}, {0x12, 0x34}};
    std::vector<uint8_t> store(2048 + 64);
    for (const auto& pat : patterns) {
        for (size_t shift = 0; shift < 64; ++shift) {
            // The length grows with the shift, from 700 to 763, so the end of the view moves
            // against the block edges as well.
            const size_t n = 700 + shift;
            std::vector<uint8_t> v = Sparse(rng, n, pat);
            std::memcpy(store.data() + shift, v.data(), n);
            ByteView b(store.data() + shift, n);
            // The pattern alone, at each place around the first two 64-byte address edges.
            for (int64_t at = 0; at < 200; ++at) {
                std::vector<uint8_t> one(n, 0x00);
                std::memcpy(one.data() + at, pat.data(), pat.size());
                std::memcpy(store.data() + shift, one.data(), n);
                ByteView c(store.data() + shift, n);
                // Starting at - 1 and at must both find the pattern; at + 1 must find nothing,
                // since the rest is zeros. With at = 0 the start is -1.
                for (int64_t from : {int64_t{0}, at - 1, at, at + 1})
                    ASSERT_EQ(c.find(from, static_cast<int64_t>(n), pat.data(), pat.size()),
                              Walk(c, from, static_cast<int64_t>(n), pat.data(), pat.size()))
                        << "shift " << shift << " at " << at << " from " << from;
            }
            // b looks at the same memory that the loop above filled with lone patterns, so the
            // random bytes have to be put back before b is searched.
            std::memcpy(store.data() + shift, v.data(), n);
            std::uniform_int_distribution<int64_t> pos(0, static_cast<int64_t>(n));
            for (int k = 0; k < 40; ++k) {
                const int64_t from = pos(rng), to = pos(rng);
                ASSERT_EQ(b.find(from, to, pat.data(), pat.size()), Walk(b, from, to, pat.data(), pat.size()))
                    << "shift " << shift << " from " << from << " to " << to;
            }
        }
    }
}

TEST(ByteSum, SameAsAddingEveryByte) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int bufsize : {0, 1, 15, 16, 17, 512, 32768, 65535, 65536, 70000, -5}) {
        Image img;
        for (auto& x : img.buff) x = static_cast<uint8_t>(byte(rng));
        img.bufsize = bufsize;
        // The sum covers what bufsize says but never leaves the buffer: 70000 counts as 65536
        // bytes and -5 as none.
        const int n = bufsize < 0 ? 0 : (bufsize > kImageBufSize ? kImageBufSize : bufsize);
        unsigned s = 0;
        for (int i = 0; i < n; ++i) s += img.buff[static_cast<size_t>(i)];
        // The sum is compared modulo 256. The unsigned total stays below 65536 * 256 and cannot
        // overflow.
        EXPECT_EQ(ByteSum(img), static_cast<uint8_t>(s)) << bufsize;
    }
}

TEST(IdentifyVersion, SameTextAsPrintfForEveryByte) {
    for (int v = 0; v < 256; ++v) {
        Image img;
        img.buff.fill(0);
        img.buff[2] = 1;
        // Each of the four formulas runs through all 256 values as v does, so each part of the
        // text sees every byte. For v = 1 the bytes are 01, FE, 5B, 07 and the text is
        // "7.5b.fe.01".
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                                  static_cast<uint8_t>(v ^ 0x5A), static_cast<uint8_t>((v * 7) & 0xFF)};
        for (int i = 0; i < 4; ++i) img.buff[static_cast<size_t>(0x7C + i)] = bytes[i];
        Identification id;
        IdentifyImage(img, id);
        char want[32];
        std::snprintf(want, sizeof want, "%x.%02x.%02x.%02x", bytes[3], bytes[2], bytes[1], bytes[0]);
        EXPECT_EQ(id.fields.version, want) << v;
    }
}
