// Builds synthetic video BIOS images: the shipped demonstration image is made with it, and each
// test uses it to state only what it is about.
//
// Default layout of a built image (offsets into the image):
//   0x0000  55 AA, length byte (blocks of 512)
//   0x0018  offset of the PCI data structure (0x0160)
//   0x0038  date "12/22/26"
//   0x0048  image flag byte
//   0x0054  identification words
//   0x0072  configuration block (layout bytes, version, pointers, sizes)
//   0x0100  OEM, vendor, product and fourth strings
//   0x0160  PCI data structure "PCIR", vendor 0x10DE, device id
//   0x0200  general init table (selector word at +0x12)
//   0x0240  memory init records (58 or 66 bytes each)
//   0x0700  core clock list header, 0x0740 memory clock list header
//   0x07A0  GeForce3 memory clock word (block +0x73 points one byte before it)
//   0x0800  info area 1 (then area 2 behind it)
//   0x2000  text-mode font block (when asked for)
// Nothing is written until a setter asks for it, except the header, the
// configuration block pointers and the PCI data structure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

namespace tarnell::tools {

constexpr int kPciData = 0x160;
constexpr int kStrings = 0x100;
constexpr int kGenInit = 0x200;
constexpr int kMemInit = 0x240;
constexpr int kCoreListHdr = 0x700;
constexpr int kMemListHdr = 0x740;
constexpr int kGf3MemWord = 0x7A0;
constexpr int kInfo1 = 0x800;
constexpr int kFontBlock = 0x2000;

class ImageBuilder {
public:
    // blocks: the length byte (image size blocks x 512). 64 gives a 32 KiB image.
    explicit ImageBuilder(int blocks = 64, uint8_t fill = 0x00);

    // Identification.
    ImageBuilder& lengthByte(uint8_t blocks);  // only the byte; the bytes stay as they are
    ImageBuilder& device(uint16_t id);
    ImageBuilder& pciAt(uint16_t offset);      // moves the PCI data structure pointer (0x18)
    ImageBuilder& idWords(uint16_t w54, uint16_t w56);
    ImageBuilder& date(const std::string& eight);
    ImageBuilder& layout(uint8_t major, uint8_t minor);
    ImageBuilder& version(uint8_t b7c, uint8_t b7d, uint8_t b7e, uint8_t b7f);
    ImageBuilder& strings(const std::string& oem, const std::string& vendor,
                          const std::string& product, const std::string& fourth);
    ImageBuilder& stringPointers(uint16_t oem, uint16_t vendor, uint16_t product, uint16_t fourth);

    // Image-wide settings.
    ImageBuilder& imageFlag(uint8_t byte48);
    ImageBuilder& genInitAt(uint16_t offset);
    ImageBuilder& selectorWord(uint32_t word);  // 32-bit word at general init table + 0x12

    // Tables. Records follow the generation's stride (58 for 1, 66 for 2).
    ImageBuilder& memInitAt(uint16_t offset);
    ImageBuilder& record(int group, uint16_t type, uint16_t mem, uint16_t core, int stride);
    // A clock list header (register 0x680500 core / 0x680504 memory) at offset, list behind it.
    ImageBuilder& clockList(int offset, uint32_t reg, const std::vector<uint16_t>& words);
    ImageBuilder& coreList(const std::vector<uint16_t>& words, int offset = kCoreListHdr);
    ImageBuilder& memList(const std::vector<uint16_t>& words, int offset = kMemListHdr);
    ImageBuilder& gf3MemWord(uint16_t word, int offset = kGf3MemWord);

    // Info areas: the raw bytes at offset, with the size word at block +0x20.
    ImageBuilder& infoArea(const std::vector<uint8_t>& bytes, uint16_t size1, int offset = kInfo1);

    // A text-mode font block at offset: recognisable 8/14/16-row fonts (glyph 1 rows
    // 7E 81 A5 81 ...) and, when altTables is set, the two alternate tables starting
    // with the entries of codes 0x1D, 0x22, 0x2B.
    ImageBuilder& fontBlock(int offset = kFontBlock, bool altTables = true);

    // Raw pokes.
    ImageBuilder& put8(int off, uint8_t v);
    ImageBuilder& put16(int off, uint16_t v);
    ImageBuilder& put32(int off, uint32_t v);
    ImageBuilder& putBytes(int off, const std::vector<uint8_t>& v);
    ImageBuilder& putString(int off, const std::string& s);  // with its 0 byte

    // Fixes the checksum byte (last byte) so the image sums to 0.
    ImageBuilder& fixChecksum();

    // Presets: a plausible supported image of each generation with every table.
    static ImageBuilder GeForce256(bool newer = false);
    static ImageBuilder GeForce2(bool newer = true);
    static ImageBuilder GeForce3();

    const std::vector<uint8_t>& bytes() const { return b_; }
    // The image as a load would leave it: bytes at 0, 0xFF behind them.
    Image image() const;
    // Writes the bytes to path; returns false on failure.
    bool writeFile(const std::string& path) const;

private:
    void grow(size_t n);
    std::vector<uint8_t> b_;
    uint16_t memInit_ = kMemInit;
    uint16_t genInit_ = kGenInit;
};

// The standard info example: area 1 with a 10- and a 6-byte string (22 bytes),
// one 0 byte, area 2 with a 5- and a 6-byte string (17 bytes), then ".0MB".
std::vector<uint8_t> ExampleInfoAreas();

// The bytes with their last image byte (length byte x 512 - 1) set so they sum to 0.
std::vector<uint8_t> WithChecksum(std::vector<uint8_t> bytes);

}  // namespace tarnell::tools
