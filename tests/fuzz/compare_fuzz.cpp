// Small patches over a valid image (or any bytes as an image; see fuzz_common.h), compared
// with itself, with one byte changed, and with a fixture image: every read stays inside the
// buffers, an image is the same as itself, a changed byte within both lengths is always told,
// and the bytes each part of a comparison tells add up to the bytes that differ.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ops/compare.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;

namespace {

void CheckTold(const Comparison& c) {
    long long told = c.checksum_bytes;
    for (const FieldDifference& f : c.fields) told += f.bytes;
    for (const FontDifference& f : c.fonts) told += f.bytes;
    for (const OtherRange& r : c.other) told += r.bytes();
    Check(told == c.totals.bytes_differ);
    (void)ComparisonText(c);
    (void)ComparisonText(c, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidImage laid;  // 64 KiB: kept off the stack
    fuzz::LayImage(data, size, laid);
    const size_t n = laid.file_size;
    const uint8_t* bytes = laid.image.buff.data();
    CompareSource a{"a", std::vector<uint8_t>(bytes, bytes + n), static_cast<long long>(n)};
    const Comparison self = CompareImages(a, a);
    Check(self.same_bytes && self.fields.empty() && self.other.empty() && self.fonts.empty() && !self.checksum_differs);
    (void)ComparisonText(self);
    if (n == 0) return 0;

    // The byte to change: from the first two bytes of the rest of the input.
    const uint8_t* rest = laid.in.rest;
    const size_t pick = laid.in.rest_size >= 2 ? rest[0] | (rest[1] << 8) : laid.in.rest_size == 1 ? rest[0] : 0;
    CompareSource b = a;
    const size_t at = pick % n;
    b.bytes[at] ^= 0x5A;
    const Comparison one = CompareImages(a, b);
    Check(!one.same_bytes);
    Check(at >= 65536 || !one.fields.empty() || !one.other.empty() || !one.fonts.empty() || one.checksum_differs);
    CheckTold(one);

    static const std::vector<uint8_t> fixture = fixtures::ImageBuilder::GeForce2().bytes();
    const CompareSource f{"f", fixture, static_cast<long long>(fixture.size())};
    // The fixture on one side or the other (the high bit of the input's second byte).
    CheckTold((laid.in.flags & 0x80) ? CompareImages(f, a) : CompareImages(a, f));
    return 0;
}
