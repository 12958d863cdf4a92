// Any bytes as an image compared with itself, with one byte changed, and with a
// fixture image: every read stays inside the buffers, an image is the same as
// itself, and a changed byte within both lengths is always told.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ops/compare.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CompareSource a{"a", std::vector<uint8_t>(data, data + size), static_cast<long long>(size)};
    const Comparison self = CompareImages(a, a);
    if (!self.same_bytes || !self.fields.empty() || !self.other.empty() || !self.fonts.empty() || self.checksum_differs)
        std::abort();
    (void)ComparisonText(self);
    if (size == 0) return 0;

    CompareSource b = a;
    const size_t at = data[0] % size;
    b.bytes[at] ^= 0x5A;
    const Comparison one = CompareImages(a, b);
    if (one.same_bytes) std::abort();
    if (at < 65536 && one.fields.empty() && one.other.empty() && one.fonts.empty() && !one.checksum_differs)
        std::abort();
    (void)ComparisonText(one);

    static const std::vector<uint8_t> fixture = tarnell::fixtures::ImageBuilder::GeForce2().bytes();
    const CompareSource f{"f", fixture, static_cast<long long>(fixture.size())};
    (void)ComparisonText(CompareImages(a, f));
    (void)ComparisonText(CompareImages(f, a));
    return 0;
}
