// Comparing two images as a user reads them: each is decoded as the open
// command decodes a file, and what differs is listed field by field (as the
// main window shows the fields, and every other structure the decode knows:
// the header, the PCI data structure, the configuration block's pointers, the
// clock-list headers, the info areas' layout, the alternate 9-pixel tables),
// the text-mode fonts code by code, the checksum byte, and every other
// differing byte as a range with its bytes.
//
// Every byte that differs within the length both images have is told exactly
// once: by the checksum byte when it is one, else by the first field that holds
// it (in the order listed), else by the fonts, else by a range of other bytes. A
// field or font code whose only differing bytes are checksum bytes (an info area
// that runs over the image's last byte) is not listed: the checksum byte tells
// them. Each field and font says how many differing bytes it tells, and the
// totals add up, with the bytes that differ past the image's 65,536 when both
// sides are files longer than that.
//
// Fonts and the checksum byte are compared only as far as both files go: a glyph
// or a checksum byte that lies past the end of a file cut short is not compared
// (never against the fill the buffer holds there), and a note says so.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnell {

struct Image;

// One side of a comparison: the bytes of a file (or of the image being edited,
// as a save would write it) and the file's full length.
struct CompareSource {
    std::string name;
    std::vector<uint8_t> bytes;  // as read; the image is their first 65,536
    long long file_size = 0;     // may exceed bytes.size() when only part was read
    std::string path;            // the file, read on past the image's bytes; empty: bytes are all
};

// What a side decoded to.
struct CompareSide {
    std::string name;
    long long file_size = 0;
    int length = 0;              // bytes compared from this side: the file's, at most 65,536
    int image_length = 0;        // length byte x 512; 0 when the file is too short to hold the byte
    bool supported = false;
    std::string reason;          // "signature", "length", "device-id"; empty when supported
    uint16_t device_id = 0;
    int generation = 0;
    bool newer_layout = false;
};

// Bytes of an image: offset and length.
struct Span {
    int offset = 0, length = 0;
    bool operator==(const Span&) const = default;
};

// Spans held in place while there are at most N of them, and in a vector of their own past
// that: a field lies in one to four places, and a comparison of two unlike images lists many
// fields.
template <size_t N>
class InlineSpans {
public:
    using value_type = Span;
    using iterator = const Span*;
    using const_iterator = const Span*;

    InlineSpans() = default;
    InlineSpans(std::initializer_list<Span> spans) { add(spans.begin(), spans.size()); }
    InlineSpans(const InlineSpans&) = default;
    InlineSpans& operator=(const InlineSpans&) = default;
    InlineSpans(InlineSpans&& o) noexcept : inline_(o.inline_), more_(std::move(o.more_)), n_(o.n_) { o.n_ = 0; }
    InlineSpans& operator=(InlineSpans&& o) noexcept {
        inline_ = o.inline_;
        more_ = std::move(o.more_);
        n_ = o.n_;
        o.n_ = 0;
        return *this;
    }

    void push_back(Span s) {
        if (n_ < N) {
            inline_[n_] = s;
        } else {
            if (more_.empty()) more_.assign(inline_.begin(), inline_.end());
            more_.push_back(s);
        }
        ++n_;
    }
    void add(const Span* s, size_t n) {
        for (size_t i = 0; i < n; ++i) push_back(s[i]);
    }
    Span* data() { return n_ <= N ? inline_.data() : more_.data(); }
    const Span* data() const { return n_ <= N ? inline_.data() : more_.data(); }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const Span* begin() const { return data(); }
    const Span* end() const { return data() + n_; }
    const Span& operator[](size_t i) const { return data()[i]; }
    operator std::span<const Span>() const { return {data(), n_}; }
    friend bool operator==(const InlineSpans& x, const InlineSpans& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }

private:
    std::array<Span, N> inline_{};
    std::vector<Span> more_;
    size_t n_ = 0;
};
// Where a field lies in an image.
using FieldSpans = InlineSpans<4>;

// A field the two images show differently, or that one holds and the other not.
// Its key and label lie in storage that lasts as long as the program: a comparison lists a field
// by its names, it does not make them anew.
struct FieldDifference {
    const char* key = "";    // the name info --json gives the field: "device_id", "groups[3].core_mhz", ...
    const char* label = "";  // as a user names it: "device id", "group 3 core clock"
    bool in_a = true, in_b = true;  // the image holds the field
    std::string a, b;   // the values as shown; empty where the image does not hold the field
    FieldSpans at_a, at_b;   // where the field lies in each image
    int group = -1;     // the group of a group's field, else -1
    int bytes = 0;      // differing bytes this field tells
    const char* group_key = nullptr;  // a group's field: its key within the group ("core_mhz")
};

// Codes whose glyphs differ in one of the three fonts.
struct FontDifference {
    int height = 0;  // 8, 14 or 16
    std::vector<int> codes;
    int at_a = -1, at_b = -1;  // where the font's glyph 0 lies in each image; code c at + c x height
    int bytes = 0;             // differing bytes these glyphs tell
};

struct ByteRange {
    int first = 0, last = 0;  // inclusive
    int bytes() const { return last - first + 1; }
};

// The first bytes of a range (at most 16), held in place.
class ShownBytes {
public:
    static constexpr size_t kMax = 16;
    using value_type = uint8_t;
    using iterator = const uint8_t*;
    using const_iterator = const uint8_t*;

    ShownBytes() = default;
    ShownBytes(const uint8_t* from, size_t n) : n_(static_cast<uint8_t>(std::min(n, kMax))) {
        std::copy(from, from + n_, bytes_.begin());
    }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const uint8_t* begin() const { return bytes_.data(); }
    const uint8_t* end() const { return bytes_.data() + n_; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    friend bool operator==(const ShownBytes& x, const ShownBytes& y) { return std::equal(x.begin(), x.end(), y.begin(), y.end()); }
    friend bool operator==(const ShownBytes& x, const std::vector<uint8_t>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }

private:
    std::array<uint8_t, kMax> bytes_{};
    uint8_t n_ = 0;
};

// A range of differing bytes that belongs to nothing named, with its first bytes in each image.
struct OtherRange : ByteRange {
    static constexpr int kShown = static_cast<int>(ShownBytes::kMax);
    ShownBytes a, b;  // the first kShown bytes at most
};

struct ChecksumByte {
    int offset = -1;  // -1: the image has no last byte (length byte 0 or over 128)
    bool in_file = true;  // false: the file ends before the byte (value and right mean nothing)
    uint8_t value = 0;
    bool right = false;  // the image's bytes sum to 0
};

// The counts a comparison ends with. The checksum byte counts as a field.
struct CompareTotals {
    int fields = 0;
    int font_codes = 0;
    int other_ranges = 0;
    long long past_ranges = 0;   // differing ranges past the first 65,536 bytes
    long long bytes_differ = 0;  // differing bytes within the length both files have, at any size
    long long only_in_a = 0, only_in_b = 0;  // bytes past the end of the other side's file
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
    int checksum_bytes = 0;          // differing bytes the checksum byte tells (0, 1 or 2)
    std::vector<OtherRange> other;   // differing bytes that belong to nothing above
    // Past the first 65,536 bytes of two files: the ranges that differ (first, last offsets), at
    // most kBeyondShown of them, and the count of all. in_part: a read failed or stopped short,
    // or a side is no file to read on, so that the rest is not known to be the same.
    std::vector<std::pair<long long, long long>> beyond;
    long long beyond_ranges = 0, beyond_bytes = 0;
    bool beyond_in_part = false;
    static constexpr size_t kBeyondShown = 50;
    CompareTotals totals;
};

// Reads a file to compare: the first 65,536 bytes as the image; the rest is compared with the
// other file's, streamed, when both are files. False with why set when it cannot be read.
bool ReadCompareSource(const std::string& path, CompareSource* out, std::string* why);

// A side made ready to compare: its bytes placed in an image buffer and decoded once, as the
// open command decodes a file, with what the comparison looks up in it (the font block, the
// checksum byte). One side may be compared with several others without being decoded again;
// prepare() again reuses the buffer.
class CompareInput {
public:
    CompareInput();
    explicit CompareInput(const CompareSource& s);
    // Uses the given image buffer (which must outlive the input) instead of one of its own: a
    // caller that compares many images keeps one buffer for them all.
    explicit CompareInput(Image& buffer);
    CompareInput(CompareInput&&) noexcept;
    CompareInput& operator=(CompareInput&&) noexcept;
    ~CompareInput();

    void prepare(const CompareSource& s);
    // The same from bytes held elsewhere: the first 65,536 of size are the image (no other copy
    // is kept); fileSize is the whole file's length; path, when set, is read on past the image.
    void prepare(const std::string& name, const uint8_t* bytes, size_t size, long long fileSize,
                 const std::string& path = {});
    const CompareSide& side() const;

    struct Side;

private:
    std::unique_ptr<Side> side_;
    friend Comparison CompareImages(const CompareInput& a, const CompareInput& b);
};

Comparison CompareImages(const CompareInput& a, const CompareInput& b);
Comparison CompareImages(const CompareSource& a, const CompareSource& b);

// One line of the field list as shown: a field, or the same field of several groups
// folded into one ("groups 0–15 core clock: A 200.00–200.15 MHz, B 230.00 MHz").
struct ShownField {
    std::string key, label;
    bool in_a = true, in_b = true;
    std::string a, b;
    std::vector<Span> at_a, at_b;
    int bytes = 0;
    std::vector<int> groups;       // the groups folded; empty for a single field
    std::vector<size_t> members;   // indexes into Comparison::fields
};
// The fields as listed: folded, or one by one when all is set.
std::vector<ShownField> ShownFields(const Comparison& c, bool all);

// Other ranges listed when not all are asked for; the rest are counted.
constexpr size_t kOtherRangesShown = 50;

// 32768 as "32,768".
std::string GroupedNumber(long long n);
// "1 byte", "2 bytes": a count with its noun, singular or plural.
std::string Count(long long n, const std::string& singular, const std::string& plural);
// "0x1234–0x1240, 13 bytes"; a single byte: "0x1234, 1 byte".
std::string RangeText(const ByteRange& r);
// Where a field lies: "0x070C, 2 bytes"; "0x0244, 0x0286, 2 bytes each"; ...
std::string SpansText(std::span<const Span> spans);
// Bytes as hex, "00 A5 …" when more than shown.
std::string HexBytes(const ShownBytes& bytes, int total);
// Codes as ranges: "0x41–0x5A, 0x61 (27 codes)".
std::string CodesText(const std::vector<int>& codes);
// "7 fields, 254 font codes, 3 other ranges, 9,880 bytes differ"; ranges past the first 65,536
// bytes are counted apart ("2 ranges past the first 65,536 bytes").
std::string TotalsText(const Comparison& c);
// The whole comparison as lines of text, as tarnell-cli diff prints it and the
// main window's comparison shows it; all lists every field and range one by one.
std::string ComparisonText(const Comparison& c, bool all = false);

}  // namespace tarnell
