/*
 * Assembles synthetic video BIOS images in a growing byte vector and hands them out as an Image or
 * a file. The constructor lays down a header, pointers and PCI data, and the setters overwrite
 * fields in place, nearly all through put8, each returning the builder so that calls chain. Some
 * setters depend on earlier ones: device follows the PCI pointer already stored, while record and
 * selectorWord use the table offsets set last. The checksum is not kept up to date, so fixChecksum
 * belongs after the last change, also when a preset is altered.
 */
#include "tools/image_builder.h"

#include <cstring>
#include <fstream>

namespace tarnell::tools {

ImageBuilder::ImageBuilder(int blocks, uint8_t fill) : b_(static_cast<size_t>(blocks) * 512, fill) {
    // The minimum of 2048 bytes holds every default table below info area 1, whatever the length
    // byte says. With blocks = 1 the vector has 2048 bytes, but the checksum still covers only the
    // first 512.
    if (b_.size() < 0x800) b_.resize(0x800, fill);
    put8(0, 0x55).put8(1, 0xAA).put8(2, static_cast<uint8_t>(blocks));
    put16(0x18, kPciData);
    putBytes(kPciData, {'P', 'C', 'I', 'R', 0xDE, 0x10});
    // Must follow the write of the pointer at 0x18, because device reads it to find where the id
    // goes.
    device(0x0110);
    date("12/22/26");
    layout(5, 11);
    version(0x00, 0x00, 0x00, 0x03);
    genInitAt(kGenInit);
    memInitAt(kMemInit);
    strings("NVIDIA", "Tarnell Labs", "Test Board", "Rev A");
}

// Bytes added here are 0, not the constructor's fill value.
void ImageBuilder::grow(size_t n) {
    if (b_.size() < n) b_.resize(n, 0);
}

// Offsets outside the image buffer are dropped silently, and an offset past the end enlarges the
// vector. Wider writes come here byte by byte, so one that crosses the buffer's limit is written
// in part.
ImageBuilder& ImageBuilder::put8(int off, uint8_t v) {
    if (off < 0 || off >= kImageBufSize) return *this;
    grow(static_cast<size_t>(off) + 1);
    b_[static_cast<size_t>(off)] = v;
    return *this;
}
// Low byte first: 0x10DE is stored as DE 10.
ImageBuilder& ImageBuilder::put16(int off, uint16_t v) {
    return put8(off, static_cast<uint8_t>(v)).put8(off + 1, static_cast<uint8_t>(v >> 8));
}
ImageBuilder& ImageBuilder::put32(int off, uint32_t v) {
    return put16(off, static_cast<uint16_t>(v)).put16(off + 2, static_cast<uint16_t>(v >> 16));
}
ImageBuilder& ImageBuilder::putBytes(int off, const std::vector<uint8_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) put8(off + static_cast<int>(i), v[i]);
    return *this;
}
ImageBuilder& ImageBuilder::putString(int off, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) put8(off + static_cast<int>(i), static_cast<uint8_t>(s[i]));
    return put8(off + static_cast<int>(s.size()), 0);
}

ImageBuilder& ImageBuilder::lengthByte(uint8_t blocks) { return put8(2, blocks); }
// The id goes 6 bytes behind the PCI pointer, 0x166 by default. To move the structure, call pciAt
// first; the signature and vendor bytes do not move with it.
ImageBuilder& ImageBuilder::device(uint16_t id) {
    const int pci = b_[0x18] | (b_[0x19] << 8);
    return put16(pci + 6, id);
}
ImageBuilder& ImageBuilder::pciAt(uint16_t offset) { return put16(0x18, offset); }
ImageBuilder& ImageBuilder::idWords(uint16_t w54, uint16_t w56) { return put16(0x54, w54).put16(0x56, w56); }
// Takes exactly eight characters: longer text is cut, shorter text padded with spaces.
ImageBuilder& ImageBuilder::date(const std::string& eight) {
    for (int i = 0; i < 8; ++i) put8(0x38 + i, i < static_cast<int>(eight.size()) ? eight[i] : ' ');
    return *this;
}
ImageBuilder& ImageBuilder::layout(uint8_t major, uint8_t minor) {
    return put8(kConfigBlock + 5, major).put8(kConfigBlock + 6, minor);
}
ImageBuilder& ImageBuilder::version(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return put8(0x7C, a).put8(0x7D, b).put8(0x7E, c).put8(0x7F, d);
}
// Packs the strings one behind the other from 0x100 and points the block at each. The defaults
// start at 0x100, 0x107, 0x114 and 0x11F. With their 0 bytes they have 96 bytes before they run
// into the PCI data at 0x160.
ImageBuilder& ImageBuilder::strings(const std::string& oem, const std::string& vendor,
                                    const std::string& product, const std::string& fourth) {
    int p = kStrings;
    const std::string* all[] = {&oem, &vendor, &product, &fourth};
    uint16_t at[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint16_t>(p);
        putString(p, *all[i]);
        p += static_cast<int>(all[i]->size()) + 1;
    }
    return stringPointers(at[0], at[1], at[2], at[3]);
}
ImageBuilder& ImageBuilder::stringPointers(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return put16(kConfigBlock + 0x2C, a).put16(kConfigBlock + 0x2E, b).put16(kConfigBlock + 0x30, c)
        .put16(kConfigBlock + 0x32, d);
}

ImageBuilder& ImageBuilder::imageFlag(uint8_t byte48) { return put8(0x48, byte48); }
ImageBuilder& ImageBuilder::genInitAt(uint16_t offset) {
    genInit_ = offset;
    return put16(kConfigBlock + 0x12, offset);
}
// Lands at the current general init table, so genInitAt has to come first if the table is moved.
ImageBuilder& ImageBuilder::selectorWord(uint32_t word) { return put32(genInit_ + 0x12, word); }

// Moves the base for later record calls only; records already written stay where they were.
ImageBuilder& ImageBuilder::memInitAt(uint16_t offset) {
    memInit_ = offset;
    return put16(kConfigBlock + 0x18, offset);
}
ImageBuilder& ImageBuilder::record(int g, uint16_t type, uint16_t mem, uint16_t core, int stride) {
    const int r = memInit_ + g * stride;
    return put16(r, type).put16(r + 2, mem).put16(r + 4, core);
}
// The register sits at +8 and the words start at +12, two bytes per group: group 3 of the default
// core list is at 0x700 + 12 + 6 = 0x712.
ImageBuilder& ImageBuilder::clockList(int offset, uint32_t reg, const std::vector<uint16_t>& words) {
    putBytes(offset, {0x34, 0xD4, 0x03, 0x3C, 0x00, 0x00, 0x00, 0x00});
    put32(offset + 8, reg);
    for (size_t g = 0; g < words.size(); ++g) put16(offset + 12 + 2 * static_cast<int>(g), words[g]);
    return *this;
}
ImageBuilder& ImageBuilder::coreList(const std::vector<uint16_t>& w, int offset) {
    return clockList(offset, 0x00680500, w);
}
ImageBuilder& ImageBuilder::memList(const std::vector<uint16_t>& w, int offset) {
    return clockList(offset, 0x00680504, w);
}
ImageBuilder& ImageBuilder::gf3MemWord(uint16_t word, int offset) {
    // The stored pointer is one less than the word's offset: 0x79F for the default 0x7A0.
    put16(kConfigBlock + 0x73, static_cast<uint16_t>(offset - 1));
    return put16(offset, word);
}

// Only area 1's size is stored. Bytes of a longer area written earlier remain behind a shorter
// one.
ImageBuilder& ImageBuilder::infoArea(const std::vector<uint8_t>& bytes, uint16_t size1, int offset) {
    put16(kConfigBlock + 0x1E, static_cast<uint16_t>(offset));
    put16(kConfigBlock + 0x20, size1);
    return putBytes(offset, bytes);
}

// The 8, 14 and 16-row fonts take 0x800, 0xE00 and 0x1000 bytes, so the alternate tables start at
// F + 0x2600. Except for glyph 1, a row's value comes from its code and font: code 0x41 gives
// 0x41, 0xBE and 0x1B.
ImageBuilder& ImageBuilder::fontBlock(int F, bool altTables) {
    static const uint8_t smile8[8] = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
    static const uint8_t smile14[14] = {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x7E, 0, 0, 0};
    static const uint8_t smile16[16] = {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0};
    for (int c = 0; c < 256; ++c) {
        for (int r = 0; r < 8; ++r) put8(F + c * 8 + r, c == 1 ? smile8[r] : static_cast<uint8_t>(c));
        for (int r = 0; r < 14; ++r)
            put8(F + 0x800 + c * 14 + r, c == 1 ? smile14[r] : static_cast<uint8_t>(~c));
        for (int r = 0; r < 16; ++r)
            put8(F + 0x1600 + c * 16 + r, c == 1 ? smile16[r] : static_cast<uint8_t>(c ^ 0x5A));
    }
    int q = F + 0x2600;
    if (altTables) {
        const uint8_t codes14[] = {0x1D, 0x22, 0x2B, 0x2D, 0x4D};
        for (uint8_t code : codes14) {
            put8(q, code);
            put8(q + 1, 0x00);
            // An entry is the code byte and 14 rows, the first of them 0, hence the step of 15;
            // the 16-row table steps by 17. A 0 in place of a code ends each table.
            for (int r = 2; r <= 14; ++r) put8(q + r, 0x3C);
            q += 15;
        }
        put8(q++, 0);
        const uint8_t codes16[] = {0x1D, 0x22, 0x2B, 0x4D};
        for (uint8_t code : codes16) {
            put8(q, code);
            put8(q + 1, 0x00);
            for (int r = 2; r <= 16; ++r) put8(q + r, 0x66);
            q += 17;
        }
        put8(q, 0);
    } else {
        // Non-zero filler that is neither a listed code nor the 0 that ends a table.
        for (int i = 0; i < 32; ++i) put8(q + i, 0x11);
    }
    return *this;
}

ImageBuilder& ImageBuilder::fixChecksum() {
    const size_t n = static_cast<size_t>(b_[2]) * 512;
    // Without a full image's worth of bytes nothing is changed.
    if (n == 0 || n > b_.size()) return *this;
    unsigned s = 0;
    // Leaves out the checksum byte itself, so a repeated call gives the same result. A sum ending
    // in 0x34 gives 0xCC; one ending in 0x00 gives 0x100, cut to 0.
    for (size_t i = 0; i + 1 < n; ++i) s += b_[i];
    b_[n - 1] = static_cast<uint8_t>(0x100 - (s & 0xFF));
    return *this;
}

static std::vector<uint16_t> Words(uint16_t first, int step) {
    std::vector<uint16_t> w(16);
    for (int g = 0; g < 16; ++g) w[static_cast<size_t>(g)] = static_cast<uint16_t>(first + g * step);
    return w;
}

ImageBuilder ImageBuilder::GeForce256(bool newer) {
    ImageBuilder b(64);
    b.device(0x0101).layout(newer ? 5 : 4, newer ? 11 : 20).idWords(0x1234, 0x5678).imageFlag(0x01);
    for (int g = 0; g < 16; ++g)
        b.record(g, static_cast<uint16_t>(0x10 + g), static_cast<uint16_t>(16600 + g), static_cast<uint16_t>(12000 + g), 58);
    b.infoArea(ExampleInfoAreas(), 22).fontBlock().fixChecksum();
    return b;
}

ImageBuilder ImageBuilder::GeForce2(bool newer) {
    ImageBuilder b(64);
    b.device(0x0150).layout(newer ? 5 : 5, newer ? 11 : 10).idWords(0x0FAB, 0x0002).imageFlag(0x00);
    for (int g = 0; g < 16; ++g)
        b.record(g, static_cast<uint16_t>(0x20 + g), static_cast<uint16_t>(16600 + g), static_cast<uint16_t>(20000 + g), 66);
    // Same values as the records above, group by group, so lists and records agree.
    b.coreList(Words(20000, 1)).memList(Words(16600, 1));
    b.infoArea(ExampleInfoAreas(), 22).fontBlock().fixChecksum();
    return b;
}

ImageBuilder ImageBuilder::GeForce3() {
    ImageBuilder b(64);
    b.device(0x0200).layout(5, 11).idWords(0x3000, 0x0003).imageFlag(0x01);
    // No records here: all 16 core words are 20000, and memory has a single word.
    b.coreList(Words(20000, 0)).gf3MemWord(11500);
    b.infoArea(ExampleInfoAreas(), 22).fontBlock().fixChecksum();
    return b;
}

// Bytes beyond the buffer are left out; behind a shorter image the buffer stays as Image
// constructs it.
Image ImageBuilder::image() const {
    Image img;
    const size_t n = b_.size() < img.buff.size() ? b_.size() : img.buff.size();
    std::memcpy(img.buff.data(), b_.data(), n);
    return img;
}

bool ImageBuilder::writeFile(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(b_.data()), static_cast<std::streamsize>(b_.size()));
    return static_cast<bool>(f);
}

std::vector<uint8_t> ExampleInfoAreas() {
    std::vector<uint8_t> v;
    auto add = [&v](const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        v.push_back(0x0D);
        v.push_back(0x0A);
        v.push_back(0x00);
    };
    add("ABCDEFGHIJ");  // 10 bytes
    add("KLMNOP");      // 6 bytes  -> 22 bytes of area 1
    v.push_back(0x00);  // separator at index 22
    add("Hello");       // 5 bytes
    add("World!");      // 6 bytes  -> 17 bytes of area 2
    for (char c : std::string(".0MB")) v.push_back(static_cast<uint8_t>(c));
    return v;
}

std::vector<uint8_t> WithChecksum(std::vector<uint8_t> b) {
    // The size test comes first because b[2] does not exist in a shorter vector.
    const size_t n = b.size() > 2 ? static_cast<size_t>(b[2]) * 512 : 0;
    if (n == 0 || n > b.size()) return b;
    unsigned s = 0;
    for (size_t i = 0; i + 1 < n; ++i) s += b[i];
    b[n - 1] = static_cast<uint8_t>(0x100 - (s & 0xFF));
    return b;
}

}  // namespace tarnell::tools
