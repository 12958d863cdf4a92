/*
 * Turns the bytes of a console font into a PsfRead that holds either a checked font or the reason
 * for refusing it. ReadPsfFile fetches the bytes and passes them to ReadPsf, which unpacks gzip
 * data and picks a parser by the magic. Each parser checks its header and the extent of the glyphs
 * before it copies them, then has ReadTable read what follows if the header announces a table. A
 * refusal is built from a fresh PsfRead, so partly read glyphs or tables do not reach the caller.
 */
#include "font/psf.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/files.h"
#include "base/utf8.h"

namespace tarnell::font {

namespace {

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit. The bytes 00 01 00 00 give 256.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

PsfRead Refuse(const std::string& why) {
    PsfRead r;
    r.error = why;
    return r;
}

std::string CutShort(int g, int count) {
    return "the Unicode table ends inside the entry of glyph " + std::to_string(g) + " of " + std::to_string(count);
}

// The table behind the glyphs, from p to end: one entry per glyph.
bool ReadTable(int version, const uint8_t* p, const uint8_t* end, PsfFont& f, std::string* why) {
    f.chars = GlyphChars{};
    f.chars.start.reserve(static_cast<size_t>(f.glyph_count) + 1);
    // A PSF1 character takes two bytes, so this is enough for any PSF1 table. A PSF2 table of
    // one-byte characters can hold more, and the vector then grows.
    f.chars.all.reserve(static_cast<size_t>(end - p) / 2);
    std::vector<char32_t>& mine = f.chars.all;
    for (int g = 0; g < f.glyph_count; ++g) {
        // Once set, this holds to the end of the entry, so what follows the first sequence marker
        // is parsed but not stored. The PSF1 entry 0041 FFFE 0065 0301 FFFF keeps only 0041.
        bool inSequence = false;
        // The start is noted before the entry is read, so an entry without characters gets two
        // equal offsets and an empty run.
        f.chars.start.push_back(static_cast<uint32_t>(mine.size()));
        for (;;) {
            if (version == 1) {
                // A single byte left over also counts as a table cut short, since the next line
                // but one needs two.
                if (end - p < 2) {
                    *why = CutShort(g, f.glyph_count);
                    return false;
                }
                const char32_t v = static_cast<char32_t>(p[0] | (p[1] << 8));
                p += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) {
                    if (!inSequence) ++f.sequences;
                    inSequence = true;
                    continue;
                }
                if (!inSequence) mine.push_back(v);
            } else {
                if (p >= end) {
                    *why = CutShort(g, f.glyph_count);
                    return false;
                }
                // UTF-8 never uses the bytes 0xFF and 0xFE, so they can be tested before decoding
                // without mistaking part of a character for a marker.
                if (*p == 0xFF) {
                    ++p;
                    break;
                }
                if (*p == 0xFE) {
                    if (!inSequence) ++f.sequences;
                    inSequence = true;
                    ++p;
                    continue;
                }
                int len = 0;
                const char32_t c = DecodeUtf8(p, end, &len);
                // A length of 0 has to end the read: p would not advance and the loop would never
                // finish.
                if (len == 0) {
                    *why = "the Unicode table holds bytes that are no UTF-8 character in the entry of glyph " +
                           std::to_string(g);
                    return false;
                }
                p += len;
                if (!inSequence) mine.push_back(c);
            }
        }
    }
    // The closing offset gives the last glyph's run its end. Bytes behind the last entry are not
    // looked at.
    f.chars.start.push_back(static_cast<uint32_t>(mine.size()));
    return true;
}

std::string GlyphsPastEnd(uint64_t count, uint64_t each, uint64_t from, size_t size) {
    return "the glyphs run past the end of the font: " + std::to_string(count) + " glyphs of " +
           std::to_string(each) + " bytes from byte " + std::to_string(from) + " need " +
           std::to_string(from + count * each) + " bytes, the font has " + std::to_string(size);
}

PsfRead ReadPsf1(const uint8_t* b, size_t size) {
    // The magic test vouches for two bytes only, and the mode and height are read from the next
    // two.
    if (size < 4) return Refuse("the PSF1 header is cut short (" + std::to_string(size) + " of 4 bytes)");
    PsfRead r;
    PsfFont& f = r.font;
    f.version = 1;
    const uint8_t mode = b[2];
    f.width = 8;
    f.height = b[3];
    f.bytes_per_glyph = b[3];
    f.glyph_count = (mode & 0x01) ? 512 : 256;
    // Either bit announces a table, so a mode with only the sequence bit set still has one read.
    f.has_table = (mode & 0x06) != 0;
    if (f.height == 0) return Refuse("the PSF1 header gives glyphs of 0 rows");
    const uint64_t glyphBytes = static_cast<uint64_t>(f.glyph_count) * f.bytes_per_glyph;
    // For 512 glyphs of 16 rows the font must have 4 + 8,192 = 8,196 bytes. A longer one is
    // accepted, with or without a table.
    if (4 + glyphBytes > size) return Refuse(GlyphsPastEnd(f.glyph_count, f.bytes_per_glyph, 4, size));
    f.glyphs.assign(b + 4, b + 4 + glyphBytes);
    if (f.has_table && !ReadTable(1, b + 4 + glyphBytes, b + size, f, &r.error)) return Refuse(r.error);
    r.ok = true;
    return r;
}

PsfRead ReadPsf2(const uint8_t* b, size_t size) {
    if (size < 32) return Refuse("the PSF2 header is cut short (" + std::to_string(size) + " of 32 bytes)");
    PsfRead r;
    PsfFont& f = r.font;
    f.version = 2;
    const uint32_t headerSize = Le32(b + 8), flags = Le32(b + 12), length = Le32(b + 16), charSize = Le32(b + 20),
                   height = Le32(b + 24), width = Le32(b + 28);
    // The glyphs start at the header size given, not at byte 32, so a longer header is skipped
    // over. The upper bound keeps that start inside the font.
    if (headerSize < 32 || headerSize > size)
        return Refuse("the PSF2 header size " + std::to_string(headerSize) + " lies outside the font's " +
                      std::to_string(size) + " bytes");
    if (width == 0 || height == 0 || width > 256 || height > 256)
        return Refuse("the PSF2 header gives glyphs of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels");
    if (length == 0 || length > kPsfMaxGlyphs)
        return Refuse("the PSF2 header gives " + std::to_string(length) + " glyphs");
    // Rows are padded to whole bytes: 9 x 16 pixels take 2 bytes a row and 32 a glyph. The limit
    // of 256 on both sides keeps the product at 8,192 or less, so it cannot wrap in 32 bits.
    if (charSize != height * ((width + 7) / 8))
        return Refuse("the PSF2 header gives " + std::to_string(charSize) + " bytes per glyph, but glyphs of " +
                      std::to_string(width) + " x " + std::to_string(height) + " pixels take " +
                      std::to_string(height * ((width + 7) / 8)));
    f.width = static_cast<int>(width);
    f.height = static_cast<int>(height);
    f.glyph_count = static_cast<int>(length);
    f.bytes_per_glyph = static_cast<int>(charSize);
    f.has_table = (flags & 0x01) != 0;
    const uint64_t glyphBytes = static_cast<uint64_t>(length) * charSize;
    if (headerSize + glyphBytes > size) return Refuse(GlyphsPastEnd(length, charSize, headerSize, size));
    f.glyphs.assign(b + headerSize, b + headerSize + glyphBytes);
    if (f.has_table && !ReadTable(2, b + headerSize + glyphBytes, b + size, f, &r.error)) return Refuse(r.error);
    r.ok = true;
    return r;
}

}  // namespace

bool HasPsf1Magic(const uint8_t* bytes, size_t size) {
    return size >= sizeof kPsf1Magic && std::memcmp(bytes, kPsf1Magic, sizeof kPsf1Magic) == 0;
}

bool HasPsf2Magic(const uint8_t* bytes, size_t size) {
    return size >= sizeof kPsf2Magic && std::memcmp(bytes, kPsf2Magic, sizeof kPsf2Magic) == 0;
}

bool IsGzip(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

bool Gunzip(const uint8_t* bytes, size_t size, size_t max, std::vector<uint8_t>* out, std::string* why) {
    out->clear();
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper and reject a bare zlib stream.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *why = "zlib could not be set up";
        return false;
    }
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    // Room grows as the data unpacks, up to max and one byte more, which tells a stream that
    // is too long from one that ends exactly at max.
    size_t room = std::min<size_t>(max + 1, std::max<size_t>(size * 4, 16384));
    out->resize(room);
    int rc = Z_OK;
    for (;;) {
        // The output pointer is worked out anew on each pass, because the resize below may move
        // the buffer. total_out is the offset where unpacking goes on.
        z.next_out = out->data() + z.total_out;
        z.avail_out = static_cast<uInt>(room - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR does not end the loop here, because it can mean just that the output is
        // full, which more room cures.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR) || z.total_out > max) break;
        // This comes before the test for used-up input: zlib can have taken in all the input and
        // still hold output that found no room.
        if (z.avail_out == 0 && room < max + 1) {
            room = std::min(max + 1, room * 2);
            out->resize(room);
            continue;
        }
        if (z.avail_out == 0 || z.avail_in == 0 || rc == Z_BUF_ERROR) break;
    }
    const size_t produced = z.total_out;
    const size_t unused = z.avail_in;
    inflateEnd(&z);
    out->resize(std::min(produced, out->size()));
    // The length is judged before the return code, since a stream stopped for its length has often
    // not reached its end and would be reported as cut short.
    if (produced > max) {
        *why = "the compressed font unpacks to more than " + std::to_string(max) + " bytes";
        out->clear();
        return false;
    }
    if (rc != Z_STREAM_END) {
        *why = rc == Z_DATA_ERROR ? std::string("the compressed data is damaged")
                                  : std::string("the compressed data ends before its end");
        out->clear();
        return false;
    }
    // inflate stops at the end of the first gzip member, so a second member appended to it is
    // refused here as well.
    if (unused != 0) {
        *why = "the compressed data is followed by " + std::to_string(unused) + " more bytes";
        out->clear();
        return false;
    }
    return true;
}

PsfRead ReadPsf(const uint8_t* bytes, size_t size) {
    // A null pointer is treated as an empty font and ends in the refusal at the bottom.
    if (bytes == nullptr) size = 0;
    if (IsGzip(bytes, size)) {
        std::vector<uint8_t> plain;
        std::string why;
        if (!Gunzip(bytes, size, kPsfMaxUnpacked, &plain, &why)) return Refuse(why);
        // Refusing a second gzip layer keeps the recursion below to one level.
        if (IsGzip(plain.data(), plain.size())) return Refuse("the font is compressed twice");
        PsfRead r = ReadPsf(plain.data(), plain.size());
        r.font.gzipped = true;
        return r;
    }
    if (HasPsf1Magic(bytes, size)) return ReadPsf1(bytes, size);
    if (HasPsf2Magic(bytes, size)) return ReadPsf2(bytes, size);
    return Refuse("not a console font: it starts with neither the PSF1 magic (36 04) nor the PSF2 magic (72 B5 4A 86)");
}

std::string PsfReadFailure(const std::string& path, const PsfRead& r) {
    return path.empty() ? r.error : path + ": " + r.error;
}

PsfRead ReadPsfFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    long long fileSize = 0;
    // One byte more than the limit is asked for, so that a file that is too long can be told from
    // one of exactly kPsfMaxFile bytes.
    if (!ReadFileBytes(path, kPsfMaxFile + 1, &bytes, &why, &fileSize)) {
        // The reason alone ("PATH: " taken off): every caller puts the path before it.
        const std::string prefix = path + ": ";
        PsfRead r = Refuse(why.compare(0, prefix.size(), prefix) == 0 ? why.substr(prefix.size()) : why);
        r.unreadable = true;
        return r;
    }
    if (bytes.size() > kPsfMaxFile)
        return Refuse("the file has more than " + std::to_string(kPsfMaxFile) + " bytes, more than a console font has");
    return ReadPsf(bytes.data(), bytes.size());
}

}  // namespace tarnell::font
