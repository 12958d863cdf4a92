// Where every field of a video BIOS image lies: offsets into the image, or into the block or
// table that a pointer word of the image leads to. Decode, write-back, comparison, font
// search and copy, and export take every place from here.
//
//   0x0000  55 AA, the length byte (blocks of 512 bytes)
//   0x0018  word: offset of the PCI data structure (the device id at its +6)
//   0x0038  date, 8 bytes
//   0x0048  image flag byte (bit 0)
//   0x0054  first and second identification words (0x54, 0x56)
//   0x0072  configuration block: layout bytes, pointers, version, sizes (kBlock* below)
//   general init table (block +0x12): the memory type selector at +0x12
//   memory init table (block +0x18): 16 records of 58 (GeForce 256) or 66 bytes (GeForce2)
//   clock lists: a header (magic, register) found by search, the 16 words behind it
//   info areas: area 1 at block +0x1E (size at +0x20), area 2 behind it up to ".0MB"
//   text-mode fonts: a block found by its content, 8-, 14- and 16-row fonts, then the
//   alternate 9-pixel tables
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace tarnell {

// ---- The buffer and the image's extent.
constexpr int kImageBufSize = 65536;  // the buffer an image is read into
constexpr int kNone = -1;             // "no location"
constexpr int kLengthByte = 2;        // the image's length in blocks of kLengthUnit bytes
constexpr int kLengthUnit = 512;
constexpr int kRomSignatureWord = 0;
constexpr uint16_t kRomSignature = 0xAA55;  // the bytes 0x55, 0xAA

// The bytes of the buffer that belong to an image of length bufsize: bufsize clamped to the
// buffer (0 for a length of 0 or less). Every reading and writing of "the image" stays below it.
constexpr int ImageExtent(int bufsize) {
    return bufsize < 0 ? 0 : (bufsize > kImageBufSize ? kImageBufSize : bufsize);
}
// A length a checksum and a save can cover: at least one byte, at most the buffer.
constexpr bool LengthFitsBuffer(int bufsize) { return bufsize >= 1 && bufsize <= kImageBufSize; }

// ---- Identification.
constexpr int kPciDataPointerWord = 0x18;  // word: offset of the PCI data structure
constexpr int kPciDeviceIdWord = 6;        // in the PCI data structure
constexpr int kDateBytesAt = 0x38;
constexpr int kDateBytes = 8;
constexpr int kImageFlagByte = 0x48;
constexpr int kIdWord1 = 0x54;
constexpr int kIdWord2 = 0x56;

// The PCI data structure's fields, as offsets into it (the device id above).
constexpr int kPciSignature = 0x00;       // 4 bytes, "PCIR"
constexpr int kPciSignatureBytes = 4;
constexpr int kPciVendorIdWord = 0x04;
constexpr int kPciVpdPointerWord = 0x08;  // vital product data
constexpr int kPciLengthWord = 0x0A;      // the structure's length in bytes
constexpr int kPciRevisionByte = 0x0C;
constexpr int kPciClassCode = 0x0D;       // 3 bytes, lowest first
constexpr int kPciClassCodeBytes = 3;
constexpr int kPciImageLengthWord = 0x10;  // in blocks of kLengthUnit bytes
constexpr int kPciCodeRevisionWord = 0x12;
constexpr int kPciCodeTypeByte = 0x14;
constexpr int kPciIndicatorByte = 0x15;   // bit 7: the last image
constexpr int kPciReservedWord = 0x16;
constexpr int kPciDataBytes = 0x18;       // the fields above

// Where the device id word lies: behind the PCI data structure's pointer.
inline int64_t DeviceIdAt(const ConstByteView& b) {
    return static_cast<int64_t>(b.u16(kPciDataPointerWord)) + kPciDeviceIdWord;
}

// ---- The configuration block, at a fixed place; kBlock* are offsets into it.
constexpr int kConfigBlock = 0x72;
constexpr int kBlockLayoutMajor = 0x05;      // the layout flag's two bytes
constexpr int kBlockLayoutMinor = 0x06;
constexpr int kBlockVersion = 0x0A;          // 4 bytes (0x7C..0x7F), shown last byte first
constexpr int kVersionBytes = 4;
constexpr int kBlockGenInitTable = 0x12;     // word: the general init table
constexpr int kBlockMemInitTable = 0x18;     // word: the memory init table (the records)
constexpr int kBlockFirstTextOffset = 0x1E;  // word: info area 1
constexpr int kBlockFirstTextSize = 0x20;    // word: its size
constexpr int kBlockOemString = 0x2C;        // words: the four identification strings
constexpr int kBlockVendorString = 0x2E;
constexpr int kBlockProductString = 0x30;
constexpr int kBlockFourthString = 0x32;
constexpr int kBlockGf3MemWord = 0x73;       // word: GeForce3 memory clock word's offset - 1
constexpr int kVersionAt = kConfigBlock + kBlockVersion;                    // 0x7C
constexpr int kFirstTextOffsetWord = kConfigBlock + kBlockFirstTextOffset;  // 0x90
constexpr int kFirstTextSizeWord = kConfigBlock + kBlockFirstTextSize;      // 0x92

// ---- The general init table: the memory type selector.
constexpr int kSelectorWord = 0x12;  // 32-bit word at the table's +0x12
constexpr int kSelectorBytes = 4;
constexpr uint32_t kSelectorBits = 0x0C00;

// ---- The memory init records (generations 1 and 2), one a group.
constexpr int kGroups = 16;
constexpr int kRecordStrideGen1 = 58;
constexpr int kRecordStrideGen2 = 66;
constexpr int kRecordMemType = 0;    // words of a record
constexpr int kRecordMemClock = 2;
constexpr int kRecordCoreClock = 4;

// ---- The clock lists: a header found by search, 16 words behind it.
constexpr uint32_t kClockListMagic = 0x3C03D434;
constexpr int kClockListRegister = 8;  // header +8: the register the list is for
constexpr int kClockListWords = 12;    // header +12: the list's first word
constexpr uint32_t kCoreClockReg = 0x00680500;
constexpr uint32_t kMemClockReg = 0x00680504;
constexpr int kClockSearchStart = 0x180;
constexpr int kClockSearchTail = 64;  // the search stays below the image's end less this

// ---- The info areas (their size words above): area 2 follows area 1 behind one 0 byte
// and ends before the end marker (or a 0 byte and ".0M"); each is searched for within
// kInfoSearchSpan bytes.
constexpr int kInfoSearchSpan = 256;
constexpr char kInfoEndMarker[] = ".0MB";

// ---- The text-mode fonts. The block is found by the first four rows of the smiling face
// (code 1) of its 8-row font, from kFontSearchStart on: with F the block's start (glyph 0 of
// the 8-row font), the rows stand at F + kSmileRowsAt, and the search keeps the whole block
// (kFontBlockBytes) and the rows inside the image. The alternate 9-pixel tables follow the
// fonts: the 14-row table (entries of a code byte and 14 rows) ended by a 0 code byte, then
// the 16-row table (a code byte and 16 rows an entry) ended the same way.
constexpr int kFontSearchStart = 0x1800;
constexpr uint8_t kSmileRows[4] = {0x7E, 0x81, 0xA5, 0x81};
constexpr int kSmileRowsAt = 8;
constexpr int kFontGlyphs = 256;
struct FontArea {
    int height, offset, size;  // rows, offset from F, bytes (256 glyphs x rows)
};
constexpr FontArea kFontAreas[3] = {{8, 0x0000, 0x0800}, {14, 0x0800, 0x0E00}, {16, 0x1600, 0x1000}};
constexpr int kFontBlockBytes = 0x2600;  // the three fonts
constexpr int kAltTable14 = 0x2600;      // from F: the alternate tables
constexpr int kAltEntry14 = 15;          // a code byte and 14 rows
constexpr int kAltEntry16 = 17;          // a code byte and 16 rows

// The font area of a height (8, 14 or 16 rows), or nullptr.
constexpr const FontArea* FontAreaOf(int height) {
    for (const FontArea& a : kFontAreas)
        if (a.height == height) return &a;
    return nullptr;
}

}  // namespace tarnell
