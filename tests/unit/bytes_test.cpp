#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <type_traits>

#include "base/bytes.h"
#include "image/cp437.h"

using namespace tarnell;

TEST(ByteView, ReadsOutsideGiveZeroAndWritesOutsideAreDropped) {
    std::array<uint8_t, 8> raw{1, 2, 3, 4, 5, 6, 7, 8};
    ByteView b(raw.data(), raw.size());
    EXPECT_EQ(b.u8(-1), 0);
    EXPECT_EQ(b.u8(8), 0);
    EXPECT_EQ(b.u16(7), 0x0008);          // high byte outside
    EXPECT_EQ(b.u32(6), 0x00000807u);
    EXPECT_EQ(b.u32(INT64_MAX - 1), 0u);  // no overflow in the bounds test
    b.put16(7, 0xAABB);
    EXPECT_EQ(raw[7], 0xBB);
    b.put32(-2, 0x11223344);
    EXPECT_EQ(raw[0], 0x22);
    EXPECT_EQ(raw[1], 0x11);
    EXPECT_FALSE(b.inside(4, 5));
    EXPECT_TRUE(b.inside(4, 4));
}

// Every variant of the byte sum this processor runs gives the plain walk's sum: at every length
// around its blocks of 64 and 128 bytes, from unaligned starts, over bytes whose lanes wrap many
// times (all 0xFF) and over bytes of every value, up to a whole image and more.
TEST(SumBytes, EveryVariantGivesThePlainSum) {
    std::vector<uint8_t> mixed(70100), full(70100, 0xFF);  // room for the longest run from the latest start
    uint32_t x = 12345;
    for (uint8_t& b : mixed) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 400; ++n) lengths.push_back(n);
    for (size_t n : {1023u, 1024u, 1025u, 32767u, 65535u, 65536u, 65537u, 69990u}) lengths.push_back(n);
    ASSERT_GE(SumBytesVariants(), 1);
    for (const std::vector<uint8_t>* bytes : {&mixed, &full})
        for (int v = 0; v < SumBytesVariants(); ++v)
            for (size_t start : {0u, 1u, 7u, 33u})
                for (size_t n : lengths) {
                    uint8_t plain = 0;
                    for (size_t i = 0; i < n; ++i) plain = static_cast<uint8_t>(plain + (*bytes)[start + i]);
                    ASSERT_EQ(SumBytesWith(v, bytes->data() + start, n), plain)
                        << "variant " << v << ", start " << start << ", " << n << " bytes";
                }
    EXPECT_EQ(SumBytes(mixed.data(), 65536), SumBytesWith(SumBytesVariants() - 1, mixed.data(), 65536));
}

TEST(ByteView, StringsEndAtTheirZeroOrTheBufferEnd) {
    std::array<uint8_t, 6> raw{'a', 'b', 0, 'c', 'd', 'e'};
    ByteView b(raw.data(), raw.size());
    EXPECT_EQ(b.str_at(0), "ab");
    EXPECT_EQ(b.str_at(3), "cde");
    EXPECT_EQ(b.str_at(3, 2), "cd");
    EXPECT_EQ(b.str_at(6), "");
    EXPECT_EQ(b.str_at(-5), "");
}

// Const bytes are read through a ConstByteView: no write through it compiles, and neither
// const bytes nor a ConstByteView make a ByteView.
template <typename V> constexpr bool kPut8 = requires(V v) { v.put8(0, 0); };
template <typename V> constexpr bool kPut16 = requires(V v) { v.put16(0, 0); };
template <typename V> constexpr bool kPut32 = requires(V v) { v.put32(0, 0); };
template <typename V> constexpr bool kFill = requires(V v) { v.fill(0, 1, 0); };
template <typename V> constexpr bool kDataWrite = requires(V v) { *v.data() = 0; };
static_assert(kPut8<ByteView> && kPut16<ByteView> && kPut32<ByteView> && kFill<ByteView> && kDataWrite<ByteView>);
static_assert(!kPut8<ConstByteView> && !kPut16<ConstByteView> && !kPut32<ConstByteView> && !kFill<ConstByteView> &&
              !kDataWrite<ConstByteView>);
static_assert(!std::is_constructible_v<ByteView, const uint8_t*, size_t>);
static_assert(!std::is_constructible_v<ByteView, ConstByteView>);
static_assert(std::is_convertible_v<ByteView, ConstByteView>);

TEST(Cp437, EveryByteMapsToOneCharacterAndBack) {
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_EQ(UnicodeToCp437(c), byte) << byte;
    }
    EXPECT_EQ(Cp437ToUnicode(0x0D), U'\u266A');  // CR shows as its glyph, not a line break
    EXPECT_EQ(Cp437ToUnicode(0x0A), U'\u25D9');
    EXPECT_EQ(Cp437ToUnicode(0x41), U'A');
    EXPECT_EQ(UnicodeToCp437(U'\u00E9'), 0x82);  // é
    EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);    // the euro sign has no byte
    EXPECT_EQ(UnicodeToCp437(U'\t'), -1);
    EXPECT_EQ(Cp437ToUtf8(std::string("A\x82", 2)), "A\xC3\xA9");
}
