// The comparison's accounting over many image pairs: every byte that differs within the
// length both images have is told exactly once, by the checksum byte when it is one, else by
// the first field or font code that holds it, else by a range of other bytes; the counts add
// up to the bytes that differ, counted here straight from the two files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ops/compare.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
namespace fx = tarnell::fixtures;

namespace {

// Everything a comparison lists as holding bytes, in the order it lists them (as --all does).
struct Teller {
    std::string what;
    std::vector<Span> spans;
    int bytes;
};

std::vector<Teller> Tellers(const Comparison& c) {
    std::vector<Teller> t;
    if (c.checksum_differs)
        t.push_back({"checksum", {{c.checksum_a.offset, 1}, {c.checksum_b.offset, 1}}, c.checksum_bytes});
    for (const FieldDifference& f : c.fields) {
        std::vector<Span> s(f.at_a.begin(), f.at_a.end());
        s.insert(s.end(), f.at_b.begin(), f.at_b.end());
        t.push_back({f.key, s, f.bytes});
    }
    for (const FontDifference& f : c.fonts) {
        std::vector<Span> s;
        for (int code : f.codes) {
            s.push_back({f.at_a + code * f.height, f.height});
            s.push_back({f.at_b + code * f.height, f.height});
        }
        t.push_back({std::to_string(f.height) + "-row font", s, f.bytes});
    }
    return t;
}

int pastPairs = 0;  // pairs that differ past the image's bytes

// Returns the number of differing bytes, after checking that each is told exactly once.
long long CheckTold(const CompareSource& a, const CompareSource& b, const std::string& name) {
    SCOPED_TRACE(name);
    const Comparison c = CompareImages(a, b);
    const int common = static_cast<int>(std::min({a.bytes.size(), b.bytes.size(), size_t{65536}}));
    std::vector<char> differs(static_cast<size_t>(common));
    long long n = 0;
    for (int i = 0; i < common; ++i) n += differs[static_cast<size_t>(i)] = a.bytes[static_cast<size_t>(i)] != b.bytes[static_cast<size_t>(i)];
    // Past the image's 65,536 bytes, as far as both go: counted in the totals too.
    long long past = 0;
    for (size_t i = 65536; i < std::min(a.bytes.size(), b.bytes.size()); ++i) past += a.bytes[i] != b.bytes[i];
    EXPECT_EQ(c.totals.bytes_differ, n + past);
    EXPECT_EQ(c.beyond_bytes, past);
    EXPECT_EQ(c.same_bytes, a.bytes == b.bytes && a.file_size == b.file_size);

    // The first teller whose bytes hold a differing byte tells it; a later one that holds it too does not.
    std::vector<char> told(static_cast<size_t>(common), 0);
    long long sum = 0;
    for (const Teller& t : Tellers(c)) {
        int mine = 0;
        for (const Span& s : t.spans)
            for (int i = std::max(s.offset, 0); i < s.offset + s.length && i < common; ++i)
                if (differs[static_cast<size_t>(i)] && !told[static_cast<size_t>(i)]) {
                    told[static_cast<size_t>(i)] = 1;
                    ++mine;
                }
        EXPECT_EQ(t.bytes, mine) << t.what;
        sum += t.bytes;
    }
    // A field both images hold, listed while its only differing bytes are checksum bytes, would
    // tell those bytes a second time.
    if (c.checksum_differs)
        for (const FieldDifference& f : c.fields) {
            if (!f.in_a || !f.in_b) continue;
            bool other = false, sum = false;
            for (const FieldSpans* spans : {&f.at_a, &f.at_b})
                for (const Span& s : *spans)
                    for (int i = std::max(s.offset, 0); i < s.offset + s.length && i < common; ++i) {
                        if (!differs[static_cast<size_t>(i)]) continue;
                        (i == c.checksum_a.offset || i == c.checksum_b.offset ? sum : other) = true;
                    }
            EXPECT_FALSE(sum && !other) << f.key << " differs only in the checksum byte";
        }
    // The other ranges: in order, apart, each byte differing and held by no teller, their
    // first bytes as the files have them; together with the tellers, every differing byte.
    int last = -2;
    for (const OtherRange& r : c.other) {
        EXPECT_GT(r.first, last + 1) << "ranges apart and in order";
        EXPECT_LE(r.first, r.last);
        last = r.last;
        for (int i = r.first; i <= r.last && i < common; ++i) {
            EXPECT_TRUE(differs[static_cast<size_t>(i)]) << i;
            EXPECT_FALSE(told[static_cast<size_t>(i)]) << i;
            told[static_cast<size_t>(i)] = 1;
        }
        const size_t shown = std::min<size_t>(static_cast<size_t>(r.bytes()), OtherRange::kShown);
        EXPECT_EQ(r.a, std::vector<uint8_t>(a.bytes.begin() + r.first, a.bytes.begin() + r.first + static_cast<long>(shown)));
        EXPECT_EQ(r.b, std::vector<uint8_t>(b.bytes.begin() + r.first, b.bytes.begin() + r.first + static_cast<long>(shown)));
        sum += r.bytes();
    }
    for (int i = 0; i < common; ++i)
        if (differs[static_cast<size_t>(i)]) {
            EXPECT_TRUE(told[static_cast<size_t>(i)]) << "byte " << i << " not told";
        }
    EXPECT_EQ(sum, n);
    if (past > 0) pastPairs++;
    EXPECT_EQ(c.totals.other_ranges, static_cast<int>(c.other.size()));
    EXPECT_EQ(c.totals.fields, static_cast<int>(c.fields.size()) + (c.checksum_differs ? 1 : 0));
    return n;
}

CompareSource Source(const std::string& name, std::vector<uint8_t> bytes) {
    const long long n = static_cast<long long>(bytes.size());
    return {name, std::move(bytes), n};
}

// A changed copy of an image, in one of the ways images come to differ.
std::vector<uint8_t> Changed(std::vector<uint8_t> v, std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto at = [&]() { return static_cast<size_t>(pick(0, static_cast<int>(v.size()) - 1)); };
    const int kinds = pick(1, 3);
    for (int k = 0; k < kinds; ++k) {
        switch (pick(0, 8)) {
            case 0:  // scattered bytes
                for (int i = pick(1, 400); i > 0; --i) v[at()] = static_cast<uint8_t>(pick(0, 255));
                break;
            case 1: {  // a run
                const size_t from = at(), len = static_cast<size_t>(pick(1, 5000));
                for (size_t i = from; i < from + len && i < v.size(); ++i) v[i] = static_cast<uint8_t>(pick(0, 255));
                break;
            }
            case 2:  // clocks, as an overclock writes them
                for (int g = 0; g < 16; ++g)
                    if (pick(0, 1)) {
                        const int off = fx::kCoreListHdr + 12 + 2 * g;
                        v[static_cast<size_t>(off)] = static_cast<uint8_t>(pick(0, 255));
                    }
                break;
            case 3:  // glyphs and the alternate tables
                for (int i = pick(1, 3000); i > 0; --i)
                    v[static_cast<size_t>(fx::kFontBlock + pick(0, 0x2600 + 150))] = static_cast<uint8_t>(pick(0, 255));
                break;
            case 4: {  // a pointer the decode follows
                static const int words[] = {0x18, 0x72 + 0x12, 0x72 + 0x18, 0x72 + 0x1E, 0x72 + 0x20,
                                            0x72 + 0x2C, 0x72 + 0x30, 0x72 + 0x73};
                const int w = words[pick(0, 7)];
                v[static_cast<size_t>(w + pick(0, 1))] = static_cast<uint8_t>(pick(0, 255));
                break;
            }
            case 5:  // the length byte
                v[2] = static_cast<uint8_t>(pick(0, 255));
                break;
            case 6:  // cut short or made longer
                v.resize(static_cast<size_t>(pick(3, 70000)), static_cast<uint8_t>(pick(0, 255)));
                break;
            case 7:  // info text
                for (int i = pick(1, 40); i > 0; --i) v[static_cast<size_t>(fx::kInfo1 + pick(0, 60))] = static_cast<uint8_t>(pick(0, 255));
                break;
            default:  // the layout bytes and the PCI data structure
                v[static_cast<size_t>(pick(0, 1) ? 0x77 + pick(0, 1) : fx::kPciData + pick(0, 23))] =
                    static_cast<uint8_t>(pick(0, 255));
                break;
        }
    }
    return v;
}

}  // namespace

TEST(CompareAccounting, EveryDifferingByteIsToldExactlyOnce) {
    const std::vector<std::vector<uint8_t>> bases = {
        ImageBuilder::GeForce256(false).bytes(), ImageBuilder::GeForce256(true).bytes(),
        ImageBuilder::GeForce2(false).bytes(),   ImageBuilder::GeForce2(true).bytes(),
        ImageBuilder::GeForce3().bytes(),
    };
    std::mt19937 rng(25);
    long long bytes = 0;
    int pairs = 0;
    for (int k = 0; k < 1500; ++k) {
        const auto& base = bases[static_cast<size_t>(k) % bases.size()];
        const auto& other = bases[static_cast<size_t>(k / 5) % bases.size()];
        std::vector<uint8_t> a = base, b;
        switch (k % 4) {
            case 0: b = Changed(base, rng); break;              // one image changed
            case 1: a = Changed(base, rng); b = Changed(base, rng); break;  // both changed
            case 2: b = Changed(other, rng); break;             // another generation or layout
            default: {                                           // unrelated bytes behind a ROM signature
                b.resize(32768);
                for (auto& x : b) x = static_cast<uint8_t>(rng());
                b[0] = 0x55, b[1] = 0xAA, b[2] = 64;
            }
        }
        if (k % 20 == 7) {  // files longer than an image, differing on both sides of its end
            a.resize(65536 + rng() % 5000, static_cast<uint8_t>(rng()));
            b = Changed(a, rng);
            b.resize(65536 + rng() % 5000, static_cast<uint8_t>(rng()));
            for (int i = 0; i < 20; ++i) b[std::min(b.size(), a.size()) - 1 - rng() % 1000] ^= 0x40;
        }
        bytes += CheckTold(Source("a", a), Source("b", b), "pair " + std::to_string(k));
        ++pairs;
        if (HasFailure()) break;
    }
    EXPECT_EQ(pairs, 1500);
    EXPECT_GT(pastPairs, 10) << "pairs that differ past the image's bytes";
    EXPECT_GT(bytes, 1000000) << "the pairs differ in enough bytes to mean something";
}

// B's fonts lie 256 bytes on and its PCI data structure 2 bytes on: what the two images hold
// overlaps (A's glyphs lie where B's are, A's PCI fields where B's are), yet each byte is told once.
TEST(CompareAccounting, OverlappingStructuresTellEachByteOnce) {
    const ImageBuilder a = ImageBuilder::GeForce2();
    ImageBuilder b = ImageBuilder::GeForce2();
    b.put8(fx::kFontBlock + 8, 0).fontBlock(fx::kFontBlock + 0x100).put8(fx::kFontBlock + 0x100 + 0x41 * 8, 0xFF);
    b.put16(0x18, 0x162);
    CheckTold(Source("a", a.bytes()), Source("b", b.bytes()), "moved");
    const Comparison c = CompareImages(Source("a", a.bytes()), Source("b", b.bytes()));
    EXPECT_EQ(c.font_block_b, fx::kFontBlock + 0x100);
    ASSERT_EQ(c.fonts.size(), 1u);
    EXPECT_EQ(c.fonts[0].codes, std::vector<int>{0x41});
    EXPECT_GT(c.fonts[0].bytes, 0);
}

// One input prepared again and again (with a buffer of the caller's, as a caller comparing many
// images keeps it) compares as a fresh one does: nothing of the last image's decode stays.
TEST(CompareInputs, APreparedInputServesAgainAsAFreshOne) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> images = {
        ImageBuilder::GeForce2(false).bytes(), ImageBuilder::GeForce3().bytes(), ImageBuilder::GeForce256(true).bytes(),
        ImageBuilder::GeForce2(true).put8(0, 0).bytes(),  // no signature: not decoded
        std::vector<uint8_t>(100, 0x55),                   // not an image
        ImageBuilder::GeForce2(true).lengthByte(200).bytes(),
        std::vector<uint8_t>{},
    };
    for (int k = 0; k < 6; ++k) images.push_back(Changed(images[static_cast<size_t>(k) % 3], rng));
    const CompareSource other = Source("o", ImageBuilder::GeForce2(true).bytes());
    const CompareInput fixed(other);
    auto image = std::make_unique<Image>();
    CompareInput reused(*image), own;
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const CompareSource s = Source("a", images[i]);
        const Comparison fresh = CompareImages(s, other), freshB = CompareImages(other, s);
        reused.prepare(s);
        own.prepare(s.name, s.bytes.data(), s.bytes.size(), s.file_size);
        for (const CompareInput* in : {&reused, &own}) {
            EXPECT_EQ(ComparisonText(CompareImages(*in, fixed), true), ComparisonText(fresh, true));
            EXPECT_EQ(ComparisonText(CompareImages(fixed, *in), true), ComparisonText(freshB, true));
            EXPECT_EQ(CompareImages(*in, fixed).totals.bytes_differ, fresh.totals.bytes_differ);
            EXPECT_EQ(in->side().supported, fresh.a.supported);
            EXPECT_TRUE(CompareImages(*in, *in).same_bytes);
        }
    }
}

// A field's places are held in place while few and in a vector past that: every place is kept
// in order across the change, a copy is equal, and a moved-from list is empty, not a list
// whose count points past storage it no longer has.
TEST(CompareSpans, PlacesPastTheInlineRoomAreKeptInOrder) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{4}, size_t{5}, size_t{9}}) {
        FieldSpans spans;
        std::vector<Span> want;
        for (size_t i = 0; i < count; ++i) {
            const Span s{static_cast<int>(0x100 + 2 * i), static_cast<int>(i + 1)};
            spans.push_back(s);
            want.push_back(s);
        }
        ASSERT_EQ(std::vector<Span>(spans.begin(), spans.end()), want) << count;
        const FieldSpans copy = spans;
        EXPECT_TRUE(copy == spans) << count;
        FieldSpans moved = std::move(spans);
        EXPECT_EQ(std::vector<Span>(moved.begin(), moved.end()), want) << count;
        EXPECT_TRUE(spans.empty()) << count;  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
        spans.push_back({1, 1});
        EXPECT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0], (Span{1, 1}));
        EXPECT_EQ(SpansText(moved), SpansText(std::vector<Span>(want.begin(), want.end()))) << count;
    }
}
