#include "bench/bench_images.h"

#include "tests/fixtures/image_builder.h"

namespace tarnell::bench {

namespace {

// Fills [from, to) with pseudo-random bytes, never kAbsentByte.
void Noise(fixtures::ImageBuilder& b, int from, int to, uint32_t seed) {
    uint32_t x = seed;
    for (int p = from; p < to; ++p) {
        x = x * 1664525u + 1013904223u;
        uint8_t v = static_cast<uint8_t>(x >> 24);
        if (v == kAbsentByte) v = 0x90;
        b.put8(p, v);
    }
}

}  // namespace

std::vector<uint8_t> WorstCaseImage(unsigned variant) {
    using fixtures::ImageBuilder;
    ImageBuilder b(128);  // 128 x 512 = 65,536 bytes
    b.device(0x0150).layout(5, 11).idWords(static_cast<uint16_t>(0x0FAB + variant), 0x0002).imageFlag(0x01);
    b.date("12/22/26").version(0x05, 0x01, 0x10, 0x03)
        .strings("Tarnell benchmark image", "Tarnell", "GeForce2 (worst case)", "Chip Rev A3")
        .selectorWord(0x00001000);
    for (int g = 0; g < 16; ++g)
        b.record(g, static_cast<uint16_t>(0x20 + g), static_cast<uint16_t>(16600 + g),
                 static_cast<uint16_t>(20000 + g), 66);
    b.infoArea(fixtures::ExampleInfoAreas(), 22);
    // Code-like bytes behind the records, the info areas and the font block.
    Noise(b, 0x0900, fixtures::kFontBlock, 1);
    Noise(b, 0x4800, kCoreListAt, 2);
    b.fontBlock();
    std::vector<uint16_t> core, mem;
    for (int g = 0; g < 16; ++g) {
        core.push_back(static_cast<uint16_t>(20000 + 100 * g));
        mem.push_back(static_cast<uint16_t>(16600 + 100 * g));
    }
    b.coreList(core, kCoreListAt).memList(mem, kMemListAt);
    // The font block holds every byte value: take kAbsentByte out of its glyphs, so a
    // memchr for it walks the whole image.
    for (int p = fixtures::kFontBlock; p < 0x4800; ++p)
        if (b.bytes()[static_cast<size_t>(p)] == kAbsentByte) b.put8(p, kAbsentByte - 1);
    b.fixChecksum();
    if (b.bytes().back() == kAbsentByte) b.put8(0x4800, static_cast<uint8_t>(b.bytes()[0x4800] + 1)).fixChecksum();
    return b.bytes();
}

}  // namespace tarnell::bench
