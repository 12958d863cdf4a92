// Linux console fonts (PSF1 and PSF2), plain or gzip-compressed.
//
// PSF1: magic 0x36 0x04, a mode byte (bit 0: 512 glyphs, else 256; bit 1: a
// Unicode table follows the glyphs; bit 2: the table holds sequences), the bytes
// per glyph (the height; glyphs are 8 pixels wide). Table: per glyph, 16-bit
// little-endian characters, 0xFFFE starting the glyph's sequences, 0xFFFF ending
// its entry.
// PSF2: magic 0x72 0xB5 0x4A 0x86, then 32-bit little-endian version, header
// size, flags (bit 0: a Unicode table follows the glyphs), glyph count, bytes per
// glyph, height, width. Table: per glyph, UTF-8 characters, 0xFE starting the
// sequences, 0xFF ending its entry.
//
// Every field is checked against the bytes read: glyphs or a table that would
// run past them are refused with a message, never read. Sequences are skipped:
// only the single characters an entry lists count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnell::font {

constexpr size_t kPsfMaxFile = 4 << 20;       // most bytes read from a console font file
constexpr size_t kPsfMaxUnpacked = 4 << 20;   // most bytes a compressed font may unpack to
constexpr uint32_t kPsfMaxGlyphs = 65536;
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};

// The characters each glyph's table entry lists, all in one array: glyph g's run from
// at(start[g]) to at(start[g + 1]).
struct GlyphChars {
    std::vector<char32_t> all;
    std::vector<uint32_t> start;  // one more than the glyphs; empty without a table

    size_t size() const { return start.empty() ? 0 : start.size() - 1; }
    bool empty() const { return size() == 0; }
    const char32_t* begin(size_t g) const { return all.data() + start[g]; }
    const char32_t* end(size_t g) const { return all.data() + start[g + 1]; }
    std::vector<char32_t> operator[](size_t g) const { return std::vector<char32_t>(begin(g), end(g)); }
    bool operator==(const GlyphChars&) const = default;
};

struct PsfFont {
    int version = 0;         // 1 or 2
    bool gzipped = false;
    int width = 0;           // pixels
    int height = 0;          // rows
    int glyph_count = 0;
    int bytes_per_glyph = 0; // height x the bytes of one row
    bool has_table = false;
    int sequences = 0;       // sequences the table held (skipped)
    std::vector<uint8_t> glyphs;               // glyph_count x bytes_per_glyph
    GlyphChars chars;                          // per glyph, its entry's single characters (empty without a table)

    int row_bytes() const { return (width + 7) / 8; }
    const uint8_t* glyph(int i) const { return glyphs.data() + static_cast<size_t>(i) * bytes_per_glyph; }
};

struct PsfRead {
    bool ok = false;
    bool unreadable = false;  // the file could not be opened or read (rather than refused)
    std::string error;  // why the bytes were refused or could not be read (when !ok), without the path
    PsfFont font;
};

// True when the bytes start with the gzip magic 0x1F 0x8B.
bool IsGzip(const uint8_t* bytes, size_t size);

// True when the bytes start with the PSF1 or the PSF2 magic.
bool HasPsf1Magic(const uint8_t* bytes, size_t size);
bool HasPsf2Magic(const uint8_t* bytes, size_t size);

// Unpacks gzip data with zlib, at most max bytes. False with why set for damaged
// data, a stream that would unpack to more than max bytes, or trailing garbage.
bool Gunzip(const uint8_t* bytes, size_t size, size_t max, std::vector<uint8_t>* out, std::string* why);

// Reads a console font from the bytes of its file: gzip data is unpacked first.
PsfRead ReadPsf(const uint8_t* bytes, size_t size);

// Reads the file at path (at most kPsfMaxFile bytes; a longer file is refused).
PsfRead ReadPsfFile(const std::string& path);
// What to tell of a read of path that failed: "PATH: why" (the reason alone for an empty path,
// which names no file).
std::string PsfReadFailure(const std::string& path, const PsfRead& r);

}  // namespace tarnell::font
