// Small patches over a valid image (or any bytes as an image; see fuzz_common.h), compared
// with itself, with one byte changed, and with another image: every read stays inside the
// buffers, an image is the same as itself, a changed byte within both lengths is always told,
// once, the bytes that differ are counted right, and the bytes each part of a comparison tells
// add up to them. Each side is decoded once (CompareInput) and compared with the others.
//
// The other image is the file the patches were laid into, as it was before them (an image
// compared with an edited copy of it: each difference is one the input made, and a grown file
// differs in length), or a fixed GeForce2 image (two unlike images: another generation or
// layout, structures at other offsets, most fields differing whatever the input holds).
//
// The input's flags (the high bits of its second byte):
//   0x80  the other image on side A (else on side B)
//   0x40  the text of the first two comparisons with every field and range one by one
//   0x20  the other image is the fixed GeForce2 image (else the unpatched file)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ops/compare.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;

namespace {

void CheckTold(const Comparison& c, bool all) {
    long long told = c.checksum_bytes;
    for (const FieldDifference& f : c.fields) told += f.bytes;
    for (const FontDifference& f : c.fonts) told += f.bytes;
    for (const OtherRange& r : c.other) told += r.bytes();
    Check(told == c.totals.bytes_differ);
    (void)ComparisonText(c, all);
}

// The bytes that differ among the first n of a and b, counted one by one where a chunk of 4096,
// in it a block of 256 and in that a word of 8 is not the same in both (two images laid into
// the same file differ in a few chunks at most).
TARNELL_FUZZ_UNTRACED long long DifferingBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    long long d = 0;
    for (size_t chunk = 0; chunk < n; chunk += 4096) {
        const size_t chunkEnd = std::min(n, chunk + 4096);
        if (std::memcmp(a + chunk, b + chunk, chunkEnd - chunk) == 0) continue;
        for (size_t from = chunk; from < chunkEnd; from += 256) {
            const size_t to = std::min(chunkEnd, from + 256);
            if (std::memcmp(a + from, b + from, to - from) == 0) continue;
            size_t k = from;
            for (; k + 8 <= to; k += 8) {
                uint64_t x, y;
                std::memcpy(&x, a + k, 8);
                std::memcpy(&y, b + k, 8);
                if (x == y) continue;
                for (size_t i = k; i < k + 8; ++i) d += a[i] != b[i];
            }
            for (; k < to; ++k) d += a[k] != b[k];
        }
    }
    return d;
}

// An image to compare with, and its bytes.
struct Other {
    std::vector<uint8_t> bytes;
    CompareInput input;
    explicit Other(std::vector<uint8_t> b)
        : bytes(std::move(b)), input(CompareSource{"other", bytes, static_cast<long long>(bytes.size()), {}}) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidImage laid;  // 64 KiB: kept off the stack
    fuzz::LayImage(data, size, laid);
    const size_t n = laid.file_size;
    uint8_t* bytes = laid.image.buff.data();
    const bool all = (laid.in.flags & 0x40) != 0;  // the text's form
    // The two sides serve from run to run, as a caller that compares many images keeps them: each
    // prepare decodes into the storage the last one left (a block of 64 KiB allocated anew for
    // each run would come from fresh pages under the address sanitizer). A run whose decode
    // outgrows that storage allocates more than it frees; libFuzzer then runs it once more to
    // see whether it leaks, and it does not (the storage is there for the next run).
    static Image bufferA, bufferB;
    static CompareInput a(bufferA), b(bufferB);
    const long long length = static_cast<long long>(n);
    a.prepare("a", bytes, n, length);
    const Comparison self = CompareImages(a, a);
    Check(self.same_bytes && self.fields.empty() && self.other.empty() && self.fonts.empty() && !self.checksum_differs &&
          self.totals.bytes_differ == 0);
    (void)ComparisonText(self, all);

    if (n > 0) {
        // The byte to change: from the first two bytes of the rest of the input. B is the laid
        // image with that byte changed, made ready before the byte is put back.
        const uint8_t* rest = laid.in.rest;
        const size_t pick = laid.in.rest_size >= 2 ? rest[0] | (rest[1] << 8) : laid.in.rest_size == 1 ? rest[0] : 0;
        const size_t at = pick % n;
        bytes[at] ^= 0x5A;
        b.prepare("b", bytes, n, length);
        bytes[at] ^= 0x5A;
        const Comparison one = CompareImages(a, b);
        Check(!one.same_bytes && one.totals.bytes_differ == 1);
        Check(!one.fields.empty() || !one.other.empty() || !one.fonts.empty() || one.checksum_differs);
        CheckTold(one, all);
    }

    // Made ready once: the fixture and the unpatched files are the same for every run.
    static const Other fixture(fixtures::ImageBuilder::GeForce2().bytes());
    static const std::vector<std::unique_ptr<Other>> unpatched = [] {
        std::vector<std::unique_ptr<Other>> v;
        for (const fuzz::BaseImage& base : fuzz::BaseImages()) {
            const uint8_t* from = base.image.buff.data();
            v.push_back(std::make_unique<Other>(std::vector<uint8_t>(from, from + base.file_size)));
        }
        return v;
    }();
    const Other& other = (laid.in.flags & 0x20) != 0 ? fixture : *unpatched[laid.in.file];
    const bool otherFirst = (laid.in.flags & 0x80) != 0;
    const Comparison c = otherFirst ? CompareImages(other.input, a) : CompareImages(a, other.input);
    const long long differ = DifferingBytes(bytes, other.bytes.data(), std::min(n, other.bytes.size()));
    Check(c.totals.bytes_differ == differ);
    Check(c.same_bytes == (n == other.bytes.size() && differ == 0));
    // The text in its folded form: listed one by one, the many lines of two unlike images are
    // the lines of the comparisons above, only more of them.
    CheckTold(c, false);
    return 0;
}
