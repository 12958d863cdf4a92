// Comparing two images as a user reads them: each is decoded as the open
// command decodes a file, and what differs is listed field by field (as the
// main window shows the fields), the text-mode fonts code by code, the checksum
// byte, and every other differing byte as a range.
//
// Every byte that differs within the length both images have is told once:
// either in a field that differs (its bytes in both images), in the fonts, in
// the checksum byte, or in a range of other bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnell {

// One side of a comparison: the bytes of a file (or of the image being edited,
// as a save would write it) and the file's full length.
struct CompareSource {
    std::string name;
    std::vector<uint8_t> bytes;  // as read; the image is their first 65,536
    long long file_size = 0;     // may exceed bytes.size() when only part was read
};

// What a side decoded to.
struct CompareSide {
    std::string name;
    long long file_size = 0;
    int length = 0;              // bytes compared from this side: the file's, at most 65,536
    int image_length = 0;        // length byte x 512
    bool supported = false;
    std::string reason;          // "signature", "length", "device-id"; empty when supported
    uint16_t device_id = 0;
    int generation = 0;
    bool newer_layout = false;
};

// A field the two images show differently, or that one holds and the other not.
struct FieldDifference {
    std::string key;    // the name info --json gives the field: "device_id", "groups[3].core_mhz", ...
    std::string label;  // as a user names it: "device id", "group 3 core clock"
    bool in_a = true, in_b = true;  // the image holds the field
    std::string a, b;   // the values as shown; empty where the image does not hold the field
};

// Codes whose glyphs differ in one of the three fonts.
struct FontDifference {
    int height = 0;  // 8, 14 or 16
    std::vector<int> codes;
};

struct ByteRange {
    int first = 0, last = 0;  // inclusive
    int bytes() const { return last - first + 1; }
};

struct ChecksumByte {
    int offset = -1;  // -1: the image has no last byte (length byte 0 or over 128)
    uint8_t value = 0;
    bool right = false;  // the image's bytes sum to 0
};

struct Comparison {
    CompareSide a, b;
    bool same_bytes = false;         // the two files are byte for byte the same
    std::vector<std::string> notes;  // lengths, generations, layouts, sides not decoded
    std::vector<FieldDifference> fields;
    // Fonts: where each image's block lies (-1 none) and which codes differ.
    int font_block_a = -1, font_block_b = -1;
    std::vector<FontDifference> fonts;
    bool checksum_differs = false;
    ChecksumByte checksum_a, checksum_b;
    std::vector<ByteRange> other;    // differing bytes that belong to nothing above
};

// Reads a file to compare (files far longer than any image are read in part); false
// with why set when it cannot be read.
bool ReadCompareSource(const std::string& path, CompareSource* out, std::string* why);

Comparison CompareImages(const CompareSource& a, const CompareSource& b);

// 32768 as "32,768".
std::string GroupedNumber(long long n);
// "0x1234–0x1240, 13 bytes"; a single byte: "0x1234, 1 byte".
std::string RangeText(const ByteRange& r);
// Codes as ranges: "0x41–0x5A, 0x61 (27 codes)".
std::string CodesText(const std::vector<int>& codes);
// The whole comparison as lines of text, as tarnell-cli diff prints it and the
// main window's comparison shows it.
std::string ComparisonText(const Comparison& c);

}  // namespace tarnell
