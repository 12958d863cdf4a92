#include "ops/compare.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/text.h"
#include "font/replace.h"
#include "image/cp437.h"
#include "image/decode.h"
#include "image/identify.h"
#include "ops/load.h"
#include "base/files.h"

namespace tarnell {

namespace {

using Spans = std::vector<std::pair<int, int>>;  // (offset, length) of a field's bytes

// One side: the bytes as read (raw) and the image as the open command leaves it.
struct Side {
    Image raw;      // the file's bytes behind the 0xFF fill, never decoded
    Image decoded;  // the same, after the decode (which may enlarge area 1's size word)
    Decoded d;
    bool supported = false;
};

std::string Mhz(double v) { return MhzText(v) + " MHz"; }

std::string Quoted(const std::string& bytes) { return "\"" + Cp437ToUtf8(bytes) + "\""; }

void Prepare(const CompareSource& s, Side& side, CompareSide& out) {
    // The raw side is never decoded; the decoded side is loaded as the open command loads a file.
    ops::PlaceImageBytes(side.raw, s.bytes.data(), s.bytes.size());
    side.raw.bufsize = ImageLength(side.raw);
    side.decoded = side.raw;
    const ops::ImageLoad load = ops::LoadImageBytes(s.bytes, ops::ImageSource::File, side.decoded);
    side.d = load.decoded;
    side.supported = load.supported();
    out.name = s.name;
    out.file_size = s.file_size;
    out.length = static_cast<int>(std::min<size_t>(s.bytes.size(), kImageBufSize));
    out.image_length = side.raw.bufsize;
    out.supported = side.supported;
    out.reason = load.reason();
    out.device_id = side.d.ident.fields.device_id;
    out.generation = side.supported ? side.d.ident.generation : 0;
    out.newer_layout = side.supported && side.d.ident.new_version == 1;
}

// Where a group's fields lie in a decoded, supported image. The write-back stores
// an older-layout group's clocks in its record as well as in the lists.
Spans CoreSpans(const Image& img, const TablesDecoded& t, int g) {
    Spans s;
    if (t.lists_found) s.push_back({img.COREptr + 2 * g, 2});
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + 4, 2});
    return s;
}
Spans MemSpans(const Image& img, const TablesDecoded& t, int g) {
    Spans s;
    if (t.lists_found && img.GeForce == 2) s.push_back({img.MEMptr + 2 * g, 2});
    if (t.lists_found && img.GeForce == 3 && g == 0) s.push_back({img.MEMptr, 2});
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + 2, 2});
    return s;
}
Spans TypeSpans(const Image& img, int g) {
    if (img.GeForce < 3) return {{img.bmp_MemInitTblPTR[g], 2}};
    return {};
}

// The four strings of the identification line, each with its 0 byte.
Spans IdentSpans(const Image& img) {
    Spans s;
    const ConstByteView b = img.bytes();
    for (int word : {0x2C, 0x2E, 0x30, 0x32}) {
        const int at = b.u16(kConfigBlock + word);
        s.push_back({at, static_cast<int>(b.str_at(at, 255).size()) + 1});
    }
    return s;
}

Spans InfoSpans(const InfoDecoded& i, int area) {
    if (area == 1) return {{i.first_offset, i.first_size}};
    if (i.second_idx != 0) return {{i.first_offset + i.second_idx, i.second_size}};
    return {};
}

class Collector {
public:
    explicit Collector(Comparison& c) : c_(c), covered_(kImageBufSize, 0) {}

    void cover(const Spans& spans) {
        for (auto [off, len] : spans)
            for (int i = std::max(off, 0); i < off + len && i < kImageBufSize; ++i) covered_[static_cast<size_t>(i)] = 1;
    }
    bool covered(int i) const { return covered_[static_cast<size_t>(i)] != 0; }

    // Records the field when the images show it differently or only one holds it;
    // its bytes in both images are then told. True when recorded.
    bool field(const std::string& key, const std::string& label, bool inA, const std::string& a, bool inB,
               const std::string& b, const Spans& spansA = {}, const Spans& spansB = {}) {
        if (!inA && !inB) return false;
        if (inA && inB && a == b) return false;
        c_.fields.push_back({key, label, inA, inB, inA ? a : "", inB ? b : ""});
        cover(spansA);
        cover(spansB);
        return true;
    }

private:
    Comparison& c_;
    std::vector<char> covered_;
};

void CompareIdentification(const Side& A, const Side& B, Collector& col) {
    const Identification& ia = A.d.ident;
    const Identification& ib = B.d.ident;
    if (!ia.fields_shown || !ib.fields_shown) return;
    const IdentFields& fa = ia.fields;
    const IdentFields& fb = ib.fields;
    col.field("version", "version", true, fa.version, true, fb.version, {{0x7C, 4}}, {{0x7C, 4}});
    col.field("date", "date", true, Quoted(fa.date), true, Quoted(fb.date), {{0x38, 8}}, {{0x38, 8}});
    if (ia.ident_shown && ib.ident_shown)
        col.field("ident", "identification", true, Quoted(fa.ident), true, Quoted(fb.ident), IdentSpans(A.decoded),
                  IdentSpans(B.decoded));
    col.field("id_words[0]", "first identification word", true, Hex(fa.id1, 4), true, Hex(fb.id1, 4), {{0x54, 2}},
              {{0x54, 2}});
    col.field("id_words[1]", "second identification word", true, Hex(fa.id2, 4), true, Hex(fb.id2, 4), {{0x56, 2}},
              {{0x56, 2}});
    const int pa = A.raw.bytes().u16(0x18) + 6, pb = B.raw.bytes().u16(0x18) + 6;
    col.field("device_id", "device id", true, Hex(fa.device_id, 4), true, Hex(fb.device_id, 4), {{pa, 2}}, {{pb, 2}});
}

void CompareTables(const Side& A, const Side& B, Collector& col) {
    const TablesDecoded& ta = A.d.tables;
    const TablesDecoded& tb = B.d.tables;
    col.field("image_flag", "image flag", true, std::to_string(ta.image_flag), true, std::to_string(tb.image_flag),
              {{kImageFlagByte, 1}}, {{kImageFlagByte, 1}});
    col.field("memory_type_selector", "memory type selector", ta.selector_visible, std::to_string(ta.selector),
              tb.selector_visible, std::to_string(tb.selector), {{A.decoded.bmp_GenInitTblPTR + 0x12, 4}},
              {{B.decoded.bmp_GenInitTblPTR + 0x12, 4}});
    auto held = [](const auto& f) { return f.set && !f.dimmed; };
    for (int g = 0; g < kGroups; ++g) {
        const GroupFields& a = ta.groups[g];
        const GroupFields& b = tb.groups[g];
        const std::string key = "groups[" + std::to_string(g) + "].";
        const std::string label = "group " + std::to_string(g) + " ";
        col.field(key + "core_mhz", label + "core clock", held(a.core), Mhz(a.core.mhz), held(b.core), Mhz(b.core.mhz),
                  CoreSpans(A.decoded, ta, g), CoreSpans(B.decoded, tb, g));
        col.field(key + "mem_mhz", label + "memory clock", held(a.mem), Mhz(a.mem.mhz), held(b.mem), Mhz(b.mem.mhz),
                  MemSpans(A.decoded, ta, g), MemSpans(B.decoded, tb, g));
        col.field(key + "mem_type", label + "memory type", held(a.type), Hex(a.type.value, 4), held(b.type),
                  Hex(b.type.value, 4), TypeSpans(A.decoded, g), TypeSpans(B.decoded, g));
    }
}

void CompareInfo(const Side& A, const Side& B, Collector& col) {
    const InfoDecoded& ia = A.d.info;
    const InfoDecoded& ib = B.d.info;
    for (int area : {1, 2}) {
        const std::vector<std::string>& la = area == 1 ? ia.lines1 : ia.lines2;
        const std::vector<std::string>& lb = area == 1 ? ib.lines1 : ib.lines2;
        // Area 1 is always shown; area 2 where the decode found lines for it.
        const bool heldA = area == 1 || ia.produced2, heldB = area == 1 || ib.produced2;
        const std::string key = "info.area" + std::to_string(area) + ".lines[";
        const std::string label = "info area " + std::to_string(area) + ", line ";
        bool any = false;
        const size_t n = std::max(heldA ? la.size() : 0, heldB ? lb.size() : 0);
        for (size_t k = 0; k < n; ++k) {
            const bool inA = heldA && k < la.size(), inB = heldB && k < lb.size();
            any |= col.field(key + std::to_string(k) + "]", label + std::to_string(k + 1), inA,
                             inA ? Quoted(la[k]) : "", inB, inB ? Quoted(lb[k]) : "");
        }
        if (any) {
            col.cover(InfoSpans(ia, area));
            col.cover(InfoSpans(ib, area));
        }
    }
}

void CompareFonts(const Side& A, const Side& B, Comparison& c, Collector& col) {
    c.font_block_a = font::FindFontBlock(A.raw);
    c.font_block_b = font::FindFontBlock(B.raw);
    if (c.font_block_a < 0 || c.font_block_b < 0) return;
    const ConstByteView a = A.raw.bytes(), b = B.raw.bytes();
    struct Font {
        int height, offset;
    };
    for (Font f : {Font{8, 0}, Font{14, 0x800}, Font{16, 0x1600}}) {
        FontDifference d{f.height, {}};
        for (int code = 0; code < 256; ++code) {
            const int ga = c.font_block_a + f.offset + code * f.height;
            const int gb = c.font_block_b + f.offset + code * f.height;
            bool differs = false;
            for (int k = 0; k < f.height && !differs; ++k) differs = a.u8(ga + k) != b.u8(gb + k);
            if (!differs) continue;
            d.codes.push_back(code);
            col.cover({{ga, f.height}, {gb, f.height}});
        }
        if (!d.codes.empty()) c.fonts.push_back(std::move(d));
    }
}

ChecksumByte ChecksumOf(const Image& raw) {
    ChecksumByte s;
    if (raw.bufsize <= 0 || raw.bufsize > kImageBufSize) return s;
    s.offset = raw.bufsize - 1;
    s.value = raw.buff[static_cast<size_t>(s.offset)];
    s.right = ByteSum(raw) == 0;
    return s;
}

void AddNotes(Comparison& c) {
    for (const CompareSide* s : {&c.a, &c.b}) {
        const char* who = s == &c.a ? "A" : "B";
        if (s->file_size > kImageBufSize)
            c.notes.push_back(std::string(who) + "'s file has " + GroupedNumber(s->file_size) +
                              " bytes: only its first 65,536 are read as an image and compared");
    }
    if (c.a.length != c.b.length) {
        const int common = std::min(c.a.length, c.b.length);
        std::string n = "lengths differ: A has " + GroupedNumber(c.a.length) + " bytes, B " +
                        GroupedNumber(c.b.length) + "; compared as far as both go";
        if (common > 0) n += " (0x0000–" + Hex(static_cast<unsigned>(common - 1), 4) + ")";
        n += "; " + RangeText({common, std::max(c.a.length, c.b.length) - 1}) + " only in " +
             (c.a.length > c.b.length ? "A" : "B");
        c.notes.push_back(n);
    }
    for (const CompareSide* s : {&c.a, &c.b}) {
        if (s->supported) continue;
        const char* who = s == &c.a ? "A" : "B";
        const std::string why = s->reason == "signature" ? "it does not begin with the bytes 55 AA"
                                : s->reason == "length"  ? "its length byte gives more than 65,536 bytes"
                                                         : "device id " + Hex(s->device_id, 4) +
                                                               " is not a GeForce 256, GeForce2 or GeForce3";
        c.notes.push_back(std::string(who) + " is not a supported image (" + why +
                          "): its groups, settings and info areas are not compared");
    }
    if (c.a.supported && c.b.supported) {
        if (c.a.generation != c.b.generation)
            c.notes.push_back(std::string("generations differ: A is a ") + GenerationName(c.a.generation) +
                              " image, B a " + GenerationName(c.b.generation) +
                              " image; fields are compared as far as both hold them");
        else if (c.a.newer_layout != c.b.newer_layout)
            c.notes.push_back(std::string("layouts differ: A has the ") + (c.a.newer_layout ? "newer" : "older") +
                              " layout, B the " + (c.b.newer_layout ? "newer" : "older") +
                              "; fields are compared as far as both hold them");
    }
}

}  // namespace

std::string GroupedNumber(long long n) {
    std::string s = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return n < 0 ? "-" + s : s;
}

std::string RangeText(const ByteRange& r) {
    const int n = r.bytes();
    std::string s = Hex(static_cast<unsigned>(r.first), 4);
    if (n > 1) s += "–" + Hex(static_cast<unsigned>(r.last), 4);
    return s + ", " + GroupedNumber(n) + (n == 1 ? " byte" : " bytes");
}

std::string CodesText(const std::vector<int>& codes) {
    std::string s;
    for (size_t i = 0; i < codes.size();) {
        size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
        if (!s.empty()) s += ", ";
        s += Hex(static_cast<unsigned>(codes[i]), 2);
        if (j > i) s += "–" + Hex(static_cast<unsigned>(codes[j]), 2);
        i = j + 1;
    }
    return s + " (" + std::to_string(codes.size()) + (codes.size() == 1 ? " code)" : " codes)");
}

bool ReadCompareSource(const std::string& path, CompareSource* out, std::string* why) {
    // No image is anywhere near this long; a longer file is compared as far as this goes.
    constexpr size_t kReadMax = 16u << 20;
    out->name = path;
    return ReadFileBytes(path, kReadMax, &out->bytes, why, &out->file_size);
}

Comparison CompareImages(const CompareSource& sa, const CompareSource& sb) {
    Comparison c;
    // Two sides of two 64 KiB images each: kept off the stack.
    auto A = std::make_unique<Side>(), B = std::make_unique<Side>();
    Prepare(sa, *A, c.a);
    Prepare(sb, *B, c.b);
    c.same_bytes = sa.file_size == sb.file_size && sa.bytes == sb.bytes;
    AddNotes(c);

    Collector col(c);
    col.field("size", "image length", true, GroupedNumber(c.a.image_length) + " bytes", true,
              GroupedNumber(c.b.image_length) + " bytes", {{2, 1}}, {{2, 1}});
    CompareIdentification(*A, *B, col);
    if (A->supported && B->supported) {
        CompareTables(*A, *B, col);
        CompareInfo(*A, *B, col);
    }
    CompareFonts(*A, *B, c, col);

    c.checksum_a = ChecksumOf(A->raw);
    c.checksum_b = ChecksumOf(B->raw);
    c.checksum_differs = (c.checksum_a.offset >= 0 || c.checksum_b.offset >= 0) &&
                         (c.checksum_a.offset != c.checksum_b.offset || c.checksum_a.value != c.checksum_b.value);
    if (c.checksum_differs) col.cover({{c.checksum_a.offset, 1}, {c.checksum_b.offset, 1}});

    const int common = std::min(c.a.length, c.b.length);
    for (int i = 0; i < common; ++i) {
        if (sa.bytes[static_cast<size_t>(i)] == sb.bytes[static_cast<size_t>(i)] || col.covered(i)) continue;
        if (!c.other.empty() && c.other.back().last == i - 1) c.other.back().last = i;
        else c.other.push_back({i, i});
    }
    return c;
}

std::string ComparisonText(const Comparison& c) {
    std::string t;
    auto line = [&t](const std::string& s) { t += s + "\n"; };
    for (const CompareSide* s : {&c.a, &c.b}) {
        std::string d = std::string(s == &c.a ? "A: " : "B: ") + s->name + " (";
        if (s->supported)
            d += std::string(GenerationName(s->generation)) + ", " + (s->newer_layout ? "newer" : "older") + " layout, ";
        else
            d += "not supported, ";
        d += GroupedNumber(s->length) + " bytes)";
        line(d);
    }
    if (c.same_bytes) {
        line("The two files are the same, byte for byte.");
        return t;
    }
    for (const std::string& n : c.notes) line(n);
    for (const FieldDifference& f : c.fields) {
        if (f.in_a && f.in_b) line(f.label + ": A " + f.a + ", B " + f.b);
        else if (f.in_a) line(f.label + ": only in A (" + f.a + "); B does not hold it");
        else line(f.label + ": only in B (" + f.b + "); A does not hold it");
    }
    if (c.font_block_a >= 0 && c.font_block_b < 0)
        line("text-mode fonts: only in A (at " + Hex(static_cast<unsigned>(c.font_block_a), 4) + "); none found in B");
    else if (c.font_block_b >= 0 && c.font_block_a < 0)
        line("text-mode fonts: only in B (at " + Hex(static_cast<unsigned>(c.font_block_b), 4) + "); none found in A");
    for (const FontDifference& f : c.fonts) line(std::to_string(f.height) + "-row font: codes " + CodesText(f.codes));
    if (c.checksum_differs) {
        auto sum = [](const ChecksumByte& s) {
            if (s.offset < 0) return std::string("none");
            return Hex(s.value, 2) + " at " + Hex(static_cast<unsigned>(s.offset), 4) + (s.right ? " (right)" : " (wrong)");
        };
        line("checksum byte: A " + sum(c.checksum_a) + ", B " + sum(c.checksum_b));
    }
    for (const ByteRange& r : c.other) line("other bytes: " + RangeText(r));
    if (c.notes.empty() && c.fields.empty() && c.fonts.empty() && !c.checksum_differs && c.other.empty())
        line("The images hold the same bytes; the files differ beyond them.");
    return t;
}

}  // namespace tarnell
