// Code page information (CPI) files: the signature test and the scan for the
// code pages that carry EGA/VGA screen fonts.
//
// The scan works on the bytes one read delivered (at most 100,000). It looks
// for the 8-byte device name "EGA     " one position at a time and, after each
// code page found, jumps over one code page's three fonts (9,728 bytes), so the
// glyph data behind an entry is never searched. The entry count and the chain
// of entry offsets in the file are not used.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "image/layout.h"

namespace tarnell::font {

constexpr int kCpiMaxRead = 100000;       // most bytes read from a code page file
constexpr int kCodePageFontBytes = kFontBlockBytes;  // 2,048 + 3,584 + 4,096: one code page's three fonts
constexpr int kScanStart = 8;             // first position tested for a device name

constexpr uint8_t kCpiSignature[8] = {0xFF, 'F', 'O', 'N', 'T', ' ', ' ', ' '};
constexpr uint8_t kEgaDeviceName[8] = {'E', 'G', 'A', ' ', ' ', ' ', ' ', ' '};

constexpr const char* kUnknownCpiTitle = "ERROR!";
constexpr const char* kUnknownCpiMessage = "Unknown format of CPI file!";

// What a file of count bytes (fewer than 9,728) is told; count < 0 stands for a read error.
std::string TooShortCpiMessage(int count);

// One listed code page.
struct CpiEntry {
    int device_pos = 0;     // where its device name stands in the file
    uint16_t code_page = 0;
    int64_t header = 0;     // position of its first screen-font header: the u32 at device + 16, plus 6

    // The list label: the code page number in decimal.
    std::string label() const { return std::to_string(code_page); }
    // The list value. A position past INT_MAX lies outside any read anyway, so it is
    // held as INT_MAX rather than wrapped round to a position inside the bytes.
    int list_value() const { return header > INT_MAX ? INT_MAX : static_cast<int>(header); }
};

enum class CpiCheck {
    Accepted,      // signature right and at least one EGA code page listed
    TooShort,      // fewer than 9,728 bytes (or a read error): the command does nothing
    BadSignature,  // the first 8 bytes are not 0xFF "FONT   "
    NoEntries,     // signature right, but no EGA device name before the limit
};

struct CpiScan {
    CpiCheck check = CpiCheck::TooShort;
    std::vector<CpiEntry> entries;  // in file order; empty unless Accepted
};

// True when the first 8 of count bytes are the signature.
bool HasCpiSignature(const uint8_t* bytes, int count);

// Checks and scans count bytes (count < 0 stands for a read error). Never reads
// at or past bytes[count].
CpiScan ScanCpi(const uint8_t* bytes, int count);

}  // namespace tarnell::font
