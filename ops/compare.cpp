#include "ops/compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "base/text.h"
#include "font/replace.h"
#include "image/cp437.h"
#include "image/decode.h"
#include "image/identify.h"
#include "image/layout.h"
#include "ops/load.h"
#include "ops/save.h"
#include "base/files.h"

#include <unistd.h>

namespace tarnell {

namespace {

using Spans = std::vector<Span>;

// One side: the bytes as read (raw) and the image as the open command leaves it.
// (Each image in a block of its own: blocks of this size are kept for reuse by the allocator,
// where one block of both would be mapped and unmapped anew for every comparison.)
struct Side {
    std::unique_ptr<Image> raw_block = std::make_unique<Image>();
    std::unique_ptr<Image> decoded_block = std::make_unique<Image>();
    Image& raw = *raw_block;          // the file's bytes behind the 0xFF fill, never decoded
    Image& decoded = *decoded_block;  // the same, after the decode (which may enlarge area 1's size word)
    Decoded d;
    bool signature = false;
    bool supported = false;
    int length = 0;  // bytes compared from this side
    int font_block = -1;

    // The span lies within the bytes this side gives.
    bool holds(Span s) const { return s.offset >= 0 && s.length > 0 && s.offset + s.length <= length; }
    ConstByteView bytes() const { return raw.bytes(); }
};

std::string Offset(int v) { return Hex(static_cast<unsigned>(v), 4); }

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
    side.signature = load.signature;
    side.length = static_cast<int>(std::min<size_t>(s.bytes.size(), kImageBufSize));
    side.font_block = font::FindFontBlock(side.raw);
    out.name = s.name;
    out.file_size = s.file_size;
    out.length = side.length;
    out.image_length = side.length > kLengthByte ? side.raw.bufsize : 0;  // 0: the file holds no length byte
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
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + kRecordCoreClock, 2});
    return s;
}
Spans MemSpans(const Image& img, const TablesDecoded& t, int g) {
    Spans s;
    if (t.lists_found && img.GeForce == 2) s.push_back({img.MEMptr + 2 * g, 2});
    if (t.lists_found && img.GeForce == 3 && g == 0) s.push_back({img.MEMptr, 2});
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + kRecordMemClock, 2});
    return s;
}
Spans TypeSpans(const Image& img, int g) {
    if (img.GeForce < 3) return {{img.bmp_MemInitTblPTR[g] + kRecordMemType, 2}};
    return {};
}

// The four strings of the identification line, each with its 0 byte.
Spans IdentSpans(const Image& img) {
    Spans s;
    const ConstByteView b = img.bytes();
    for (int word : {kBlockOemString, kBlockVendorString, kBlockProductString, kBlockFourthString}) {
        const int at = b.u16(kConfigBlock + word);
        s.push_back({at, static_cast<int>(b.str_at(at, 255).size()) + 1});
    }
    return s;
}

// How a structure's bytes read: a word, a byte, a run of bytes.
using Format = std::function<std::string(const ConstByteView&, Span)>;

std::string ByteHex(const ConstByteView& b, Span s) { return Hex(b.u8(s.offset), 2); }
std::string WordHex(const ConstByteView& b, Span s) { return Hex(b.u16(s.offset), 4); }
std::string RunHex(const ConstByteView& b, Span s) {
    std::vector<uint8_t> v;
    for (int i = 0; i < s.length; ++i) v.push_back(b.u8(s.offset + i));
    return HexBytes(v, s.length);
}
// Letters as text ("PCIR"), anything else as hex bytes.
std::string RunText(const ConstByteView& b, Span s) {
    std::string t;
    for (int i = 0; i < s.length; ++i) {
        const uint8_t c = b.u8(s.offset + i);
        if (c < 0x20 || c > 0x7E || c == '"') return RunHex(b, s);
        t += static_cast<char>(c);
    }
    return "\"" + t + "\"";
}
std::string WordBytes(const ConstByteView& b, Span s) { return Count(b.u16(s.offset), "byte", "bytes"); }
std::string WordBlocks(const ConstByteView& b, Span s) {
    const int n = b.u16(s.offset);
    return GroupedNumber(n) + " (" + Count(n * static_cast<long long>(kLengthUnit), "byte", "bytes") + ")";
}
std::string ClassCode(const ConstByteView& b, Span s) {
    return Hex(static_cast<unsigned>(b.u8(s.offset + 2) << 16 | b.u8(s.offset + 1) << 8 | b.u8(s.offset)), 6);
}
std::string LayoutBytes(const ConstByteView& b, Span s) {
    const int major = b.u8(s.offset), minor = b.u8(s.offset + 1);
    return std::to_string(major) + "/" + std::to_string(minor) +
           (LayoutFlag(static_cast<uint8_t>(major), static_cast<uint8_t>(minor)) ? " (newer layout)" : " (older layout)");
}

// The fields of the PCI data structure, by their place in it. The device id is the
// identification's own field.
struct StructField {
    const char* key;
    const char* label;
    int at, length;
    Format format;
};
const std::vector<StructField>& PciFields() {
    static const std::vector<StructField> f = {
        {"pci.signature", "PCI data structure signature", kPciSignature, kPciSignatureBytes, RunText},
        {"pci.vendor_id", "PCI vendor id", kPciVendorIdWord, 2, WordHex},
        {"pci.vpd_pointer", "PCI vital product data pointer", kPciVpdPointerWord, 2, WordHex},
        {"pci.length", "PCI data structure length", kPciLengthWord, 2, WordBytes},
        {"pci.revision", "PCI data structure revision", kPciRevisionByte, 1, ByteHex},
        {"pci.class_code", "PCI class code", kPciClassCode, kPciClassCodeBytes, ClassCode},
        {"pci.image_length", "PCI image length (blocks of 512 bytes)", kPciImageLengthWord, 2, WordBlocks},
        {"pci.code_revision", "PCI code revision", kPciCodeRevisionWord, 2, WordHex},
        {"pci.code_type", "PCI code type", kPciCodeTypeByte, 1, ByteHex},
        {"pci.indicator", "PCI indicator", kPciIndicatorByte, 1, ByteHex},
        {"pci.reserved", "PCI reserved word", kPciReservedWord, 2, WordHex},
    };
    return f;
}

// The configuration block's bytes the decode reads, by their place in the block; gens:
// the generations that read them (0: all).
struct BlockField {
    StructField f;
    int gens;  // 0 every generation, 12 the GeForce 256 and GeForce2, 3 the GeForce3
};
const std::vector<BlockField>& BlockFields() {
    static const std::vector<BlockField> f = {
        {{"config.layout_bytes", "layout bytes", kBlockLayoutMajor, 2, LayoutBytes}, 0},
        {{"config.gen_init_pointer", "general init table pointer", kBlockGenInitTable, 2, WordHex}, 0},
        {{"config.mem_init_pointer", "memory init table pointer", kBlockMemInitTable, 2, WordHex}, 12},
        {{"config.info_offset", "info area 1 offset word", kBlockFirstTextOffset, 2, WordHex}, 0},
        {{"config.info_size", "info area 1 size word", kBlockFirstTextSize, 2, WordBytes}, 0},
        {{"config.oem_pointer", "OEM string pointer", kBlockOemString, 2, WordHex}, 0},
        {{"config.vendor_pointer", "vendor string pointer", kBlockVendorString, 2, WordHex}, 0},
        {{"config.product_pointer", "product string pointer", kBlockProductString, 2, WordHex}, 0},
        {{"config.fourth_pointer", "fourth string pointer", kBlockFourthString, 2, WordHex}, 0},
        {{"config.gf3_mem_pointer", "GeForce3 memory clock word pointer", kBlockGf3MemWord, 2, WordHex}, 3},
    };
    return f;
}
bool ReadBy(int gens, int generation) { return gens == 0 || (gens == 12 ? generation < 3 : generation == 3); }


class Collector {
public:
    explicit Collector(Comparison& c) : c_(c) {}

    // Records the field when the images show it differently or only one holds it.
    // True when recorded.
    bool field(const std::string& key, const std::string& label, bool inA, const std::string& a, bool inB,
               const std::string& b, const Spans& spansA = {}, const Spans& spansB = {}, int group = -1) {
        if (!inA && !inB) return false;
        if (inA && inB && a == b) return false;
        FieldDifference f{key, label, inA, inB, inA ? a : "", inB ? b : "", {}, {}, -1, 0};
        if (inA) f.at_a = spansA;
        if (inB) f.at_b = spansB;
        f.group = group;
        c_.fields.push_back(std::move(f));
        return true;
    }

    // A structure read straight from the bytes: at sa in A, at sb in B.
    bool raw(const Side& A, const Side& B, const std::string& key, const std::string& label, Span sa, Span sb,
             const Format& format, bool readA = true, bool readB = true, int group = -1) {
        const bool inA = readA && A.holds(sa), inB = readB && B.holds(sb);
        return field(key, label, inA, inA ? format(A.bytes(), sa) : "", inB, inB ? format(B.bytes(), sb) : "", {sa},
                     {sb}, group);
    }

private:
    Comparison& c_;
};

void CompareHeader(const Side& A, const Side& B, Comparison& c, Collector& col) {
    col.raw(A, B, "signature", "ROM signature", {kRomSignatureWord, 2}, {kRomSignatureWord, 2}, RunHex);
    const Span length{kLengthByte, 1};
    col.field("size", "image length", A.holds(length), GroupedNumber(c.a.image_length) + " bytes", B.holds(length),
              GroupedNumber(c.b.image_length) + " bytes", {length}, {length});
    if (A.signature && B.signature)
        col.raw(A, B, "pci_pointer", "PCI data structure pointer", {kPciDataPointerWord, 2}, {kPciDataPointerWord, 2}, WordHex);
}

int PciAt(const Side& s) { return s.raw.bytes().u16(kPciDataPointerWord); }

void CompareIdentification(const Side& A, const Side& B, Collector& col) {
    const Identification& ia = A.d.ident;
    const Identification& ib = B.d.ident;
    if (!ia.fields_shown || !ib.fields_shown) return;
    const IdentFields& fa = ia.fields;
    const IdentFields& fb = ib.fields;
    col.field("version", "version", true, fa.version, true, fb.version, {{kVersionAt, kVersionBytes}},
              {{kVersionAt, kVersionBytes}});
    col.field("date", "date", true, Quoted(fa.date), true, Quoted(fb.date), {{kDateBytesAt, kDateBytes}},
              {{kDateBytesAt, kDateBytes}});
    if (ia.ident_shown && ib.ident_shown)
        col.field("ident", "identification", true, Quoted(fa.ident), true, Quoted(fb.ident), IdentSpans(A.decoded),
                  IdentSpans(B.decoded));
    col.field("id_words[0]", "first identification word", true, Hex(fa.id1, 4), true, Hex(fb.id1, 4), {{kIdWord1, 2}},
              {{kIdWord1, 2}});
    col.field("id_words[1]", "second identification word", true, Hex(fa.id2, 4), true, Hex(fb.id2, 4), {{kIdWord2, 2}},
              {{kIdWord2, 2}});
    const int pa = PciAt(A) + kPciDeviceIdWord, pb = PciAt(B) + kPciDeviceIdWord;
    col.field("device_id", "device id", true, Hex(fa.device_id, 4), true, Hex(fb.device_id, 4), {{pa, 2}}, {{pb, 2}});
}

void ComparePci(const Side& A, const Side& B, Collector& col) {
    if (!A.signature || !B.signature) return;
    const int pa = PciAt(A), pb = PciAt(B);
    for (const StructField& f : PciFields())
        col.raw(A, B, f.key, f.label, {pa + f.at, f.length}, {pb + f.at, f.length}, f.format);
}

void CompareBlock(const Side& A, const Side& B, Collector& col) {
    for (const BlockField& f : BlockFields())
        col.raw(A, B, f.f.key, f.f.label, {kConfigBlock + f.f.at, f.f.length}, {kConfigBlock + f.f.at, f.f.length},
                f.f.format, ReadBy(f.gens, A.d.ident.generation), ReadBy(f.gens, B.d.ident.generation));
}

std::string WordMhz(const ConstByteView& b, Span s) { return Mhz(WordToMHz(b.u16(s.offset))); }
// A record's clock words that are not the group's clocks: those of the newer layout.
bool RecordWords(const Side& s) { return s.decoded.GeForce < 3 && s.decoded.NewVersion == 1; }

void CompareTables(const Side& A, const Side& B, Collector& col) {
    const TablesDecoded& ta = A.d.tables;
    const TablesDecoded& tb = B.d.tables;
    col.field("image_flag", "image flag", true, std::to_string(ta.image_flag), true, std::to_string(tb.image_flag),
              {{kImageFlagByte, 1}}, {{kImageFlagByte, 1}});
    col.field("memory_type_selector", "memory type selector", ta.selector_visible, std::to_string(ta.selector),
              tb.selector_visible, std::to_string(tb.selector), {{A.decoded.bmp_GenInitTblPTR + kSelectorWord, kSelectorBytes}},
              {{B.decoded.bmp_GenInitTblPTR + kSelectorWord, kSelectorBytes}});
    auto held = [](const auto& f) { return f.set && !f.dimmed; };
    for (int g = 0; g < kGroups; ++g) {
        const GroupFields& a = ta.groups[g];
        const GroupFields& b = tb.groups[g];
        const std::string key = "groups[" + std::to_string(g) + "].";
        const std::string label = "group " + std::to_string(g) + " ";
        col.field(key + "core_mhz", label + "core clock", held(a.core), Mhz(a.core.mhz), held(b.core), Mhz(b.core.mhz),
                  CoreSpans(A.decoded, ta, g), CoreSpans(B.decoded, tb, g), g);
        col.field(key + "mem_mhz", label + "memory clock", held(a.mem), Mhz(a.mem.mhz), held(b.mem), Mhz(b.mem.mhz),
                  MemSpans(A.decoded, ta, g), MemSpans(B.decoded, tb, g), g);
        col.field(key + "mem_type", label + "memory type", held(a.type), Hex(a.type.value, 4), held(b.type),
                  Hex(b.type.value, 4), TypeSpans(A.decoded, g), TypeSpans(B.decoded, g), g);
        // The newer layout's records keep clock words too: the window does not show them and a
        // save leaves them as they are.
        const int ra = A.decoded.bmp_MemInitTblPTR[g], rb = B.decoded.bmp_MemInitTblPTR[g];
        col.raw(A, B, key + "record_mem_word", label + "record's memory clock word", {ra + kRecordMemClock, 2}, {rb + kRecordMemClock, 2}, WordMhz,
                RecordWords(A), RecordWords(B), g);
        col.raw(A, B, key + "record_core_word", label + "record's core clock word", {ra + kRecordCoreClock, 2}, {rb + kRecordCoreClock, 2}, WordMhz,
                RecordWords(A), RecordWords(B), g);
    }
    // The headers the list search recognised: the lists follow them.
    auto header = [](int list, bool found) {
        return found ? Span{list - kClockListWords, kClockListWords} : Span{-1, 0};
    };
    col.raw(A, B, "core_list_header", "core clock list header", header(ta.core_list, ta.core_list != kNone),
            header(tb.core_list, tb.core_list != kNone), RunHex);
    const bool listA = A.decoded.GeForce == 2 && ta.mem_list != kNone;
    const bool listB = B.decoded.GeForce == 2 && tb.mem_list != kNone;
    col.raw(A, B, "mem_list_header", "memory clock list header", header(ta.mem_list, listA),
            header(tb.mem_list, listB), RunHex);
}

// "2 strings at 0x0800, 0x080D": where an area's strings lie.
std::string LayoutText(const std::vector<InfoDecoded::StringAt>& at) {
    std::string s = Count(static_cast<long long>(at.size()), "string", "strings");
    for (size_t k = 0; k < at.size(); ++k) s += (k == 0 ? " at " : ", ") + Offset(at[k].offset);
    return s;
}

void CompareInfo(const Side& A, const Side& B, Collector& col) {
    const InfoDecoded& ia = A.d.info;
    const InfoDecoded& ib = B.d.info;
    for (int area : {1, 2}) {
        const std::vector<std::string>& la = area == 1 ? ia.lines1 : ia.lines2;
        const std::vector<std::string>& lb = area == 1 ? ib.lines1 : ib.lines2;
        const auto& atA = area == 1 ? ia.at1 : ia.at2;
        const auto& atB = area == 1 ? ib.at1 : ib.at2;
        // Area 1 is always shown; area 2 where the decode found lines for it.
        const bool heldA = area == 1 || ia.produced2, heldB = area == 1 || ib.produced2;
        const std::string key = "info.area" + std::to_string(area) + ".";
        const std::string label = "info area " + std::to_string(area);
        const size_t n = std::max(heldA ? la.size() : 0, heldB ? lb.size() : 0);
        for (size_t k = 0; k < n; ++k) {
            const bool inA = heldA && k < la.size(), inB = heldB && k < lb.size();
            col.field(key + "lines[" + std::to_string(k) + "]", label + ", line " + std::to_string(k + 1), inA,
                      inA ? Quoted(la[k]) : "", inB, inB ? Quoted(lb[k]) : "",
                      inA ? Spans{{atA[k].offset, atA[k].length}} : Spans{},
                      inB ? Spans{{atB[k].offset, atB[k].length}} : Spans{});
        }
        // The area as a whole: where its strings lie, its zero fill. Area 1 ends with the
        // 0 byte before area 2; area 2 runs to where its search stopped.
        auto span = [area](const InfoDecoded& i) {
            if (area == 1) return Span{i.first_offset, i.first_size + 1};
            const int from = i.first_offset + i.first_size + 1;
            return Span{from, i.end2 - from};
        };
        const Span sa = span(ia), sb = span(ib);
        col.field(key + "layout", label + " layout", heldA, LayoutText(atA), heldB, LayoutText(atB),
                  {sa}, {sb});
        if (area == 2) {
            const Span ma{ia.end2, 4}, mb{ib.end2, 4};
            col.raw(A, B, "info.end_marker", "info end marker", ma, mb, RunText, ia.marker, ib.marker);
        }
    }
}

// One alternate 9-pixel table: entries of a code byte and the glyph's rows, ended by a 0
// code byte, read as the font command reads it.
struct AltTable {
    bool ended = false;
    Span span;               // the entries and the 0 code
    std::vector<int> codes;
};
// An entry: a code byte and the glyph's rows.
int AltEntryBytes(int rows) { return rows == 14 ? kAltEntry14 : kAltEntry16; }

// The bytes of a side's image its file holds: the table and glyph reads stop there, not in the fill.
int HeldExtent(const Side& s) { return std::min(ImageExtent(s.raw), s.length); }

AltTable ReadAltTable(const Side& s, int at, int rows) {
    AltTable t;
    const ConstByteView b = s.raw.bytes();
    const int extent = HeldExtent(s);
    int q = at;
    for (int k = 0; k <= font::kAltTableMaxEntries && q >= 0 && q < extent; ++k, q += AltEntryBytes(rows)) {
        if (b.u8(q) == 0) {
            t.ended = true;
            t.span = {at, q + 1 - at};
            return t;
        }
        t.codes.push_back(b.u8(q));
    }
    return t;
}

std::string AltTableText(const AltTable& t) { return t.codes.empty() ? "no entries" : "codes " + CodesText(t.codes); }

// A side holds the tables where the font command recognises them, or where it has
// blanked them (the 14-row table then begins with its 0 code).
bool HoldsAltTables(const Side& s) {
    const int at = s.font_block + kAltTable14;
    return font::AltTablesRecognised(s.raw, s.font_block) ||
           (at < HeldExtent(s) && s.raw.buff[static_cast<size_t>(at)] == 0);
}

void CompareAltTables(const Side& A, const Side& B, Collector& col) {
    if (A.font_block < 0 || B.font_block < 0) return;
    const bool recognisedA = font::AltTablesRecognised(A.raw, A.font_block);
    const bool recognisedB = font::AltTablesRecognised(B.raw, B.font_block);
    if (!recognisedA && !recognisedB) return;
    const bool holdsA = HoldsAltTables(A), holdsB = HoldsAltTables(B);
    int qa = A.font_block + kAltTable14, qb = B.font_block + kAltTable14;
    for (int rows : {14, 16}) {
        const AltTable ta = ReadAltTable(A, qa, rows), tb = ReadAltTable(B, qb, rows);
        std::string a = AltTableText(ta), b = AltTableText(tb);
        if (a == b && ta.ended && tb.ended) {
            // The same codes: say whose rows differ.
            std::vector<int> differ;
            for (size_t k = 0; k < ta.codes.size(); ++k) {
                const int ea = ta.span.offset + static_cast<int>(k) * AltEntryBytes(rows);
                const int eb = tb.span.offset + static_cast<int>(k) * AltEntryBytes(rows);
                for (int r = 1; r <= rows; ++r)
                    if (A.raw.buff[static_cast<size_t>(ea + r)] != B.raw.buff[static_cast<size_t>(eb + r)]) {
                        differ.push_back(ta.codes[k]);
                        break;
                    }
            }
            if (!differ.empty()) b += "; the rows of " + CodesText(differ) + " differ";
        }
        const std::string n = std::to_string(rows);
        const bool inA = holdsA && ta.ended, inB = holdsB && tb.ended;
        col.field("alt_table_" + n, "alternate 9-pixel table of the " + n + "-row font", inA, a, inB, b, {ta.span},
                  {tb.span});
        // The 16-row table follows the 14-row table's 0 code.
        if (!inA || !inB) break;
        qa = ta.span.offset + ta.span.length;
        qb = tb.span.offset + tb.span.length;
    }
}

// "A's file (12,288 bytes)", "A's file (12,288 bytes) and of B's (30,000 bytes)": the sides
// whose files end too soon, as a note names them after "past the end of".
std::string ShortFilesText(const CompareSide& a, bool shortA, const CompareSide& b, bool shortB) {
    auto file = [](const CompareSide& s) { return " (" + Count(s.length, "byte", "bytes") + ")"; };
    if (shortA && shortB) return "A's file" + file(a) + " and of B's" + file(b);
    return shortA ? "A's file" + file(a) : "B's file" + file(b);
}

// The glyphs of a code are compared where both files hold them whole; the codes one file
// cuts short are named in a note (their bytes that both files hold are told as other bytes).
void CompareFonts(const Side& A, const Side& B, Comparison& c) {
    c.font_block_a = A.font_block;
    c.font_block_b = B.font_block;
    if (c.font_block_a < 0 || c.font_block_b < 0) return;
    const uint8_t* a = A.raw.buff.data();
    const uint8_t* b = B.raw.buff.data();
    for (const FontArea& f : kFontAreas) {
        FontDifference d{f.height, {}, c.font_block_a + f.offset, c.font_block_b + f.offset};
        std::vector<int> cut;
        bool cutA = false, cutB = false;
        for (int code = 0; code < kFontGlyphs; ++code) {
            const int ga = d.at_a + code * f.height;
            const int gb = d.at_b + code * f.height;
            const bool heldA = ga >= 0 && ga + f.height <= A.length, heldB = gb >= 0 && gb + f.height <= B.length;
            if (!heldA || !heldB) {
                cut.push_back(code);
                cutA |= !heldA;
                cutB |= !heldB;
                continue;
            }
            if (std::memcmp(a + ga, b + gb, static_cast<size_t>(f.height)) != 0) d.codes.push_back(code);
        }
        if (!cut.empty())
            c.notes.push_back(std::to_string(f.height) + "-row font: codes " + CodesText(cut) +
                              " not compared: they lie past the end of " + ShortFilesText(c.a, cutA, c.b, cutB));
        if (!d.codes.empty()) c.fonts.push_back(std::move(d));
    }
}

ChecksumByte ChecksumByteOf(const Side& side) {
    ChecksumByte s;
    // A file too short to hold the length byte: where its checksum byte lies is not known.
    if (side.length <= kLengthByte) {
        s.in_file = false;
        return s;
    }
    const ops::ChecksumState c = ops::ChecksumOf(side.raw);
    s.offset = c.offset;
    s.in_file = c.offset < side.length;
    if (!s.in_file) return s;
    s.value = c.stored;
    s.right = c.ok();
    return s;
}

// The checksum bytes, where both files hold theirs; a file that ends before its checksum byte
// leaves the two uncompared, and a note says so.
void CompareChecksums(const Side& A, const Side& B, Comparison& c) {
    c.checksum_a = ChecksumByteOf(A);
    c.checksum_b = ChecksumByteOf(B);
    const ChecksumByte &a = c.checksum_a, &b = c.checksum_b;
    if (!a.in_file || !b.in_file) {
        // "checksum byte (A's at 0x7FFF) not compared: it lies past the end of A's file (12,288 bytes)"
        std::string at;
        for (const ChecksumByte* x : {&a, &b})
            if (!x->in_file && x->offset >= 0)
                at += std::string(at.empty() ? "" : ", ") + (x == &a ? "A's" : "B's") + " at " + Offset(x->offset);
        c.notes.push_back("checksum byte" + (at.empty() ? "" : " (" + at + ")") +
                          " not compared: past the end of " + ShortFilesText(c.a, !a.in_file, c.b, !b.in_file));
        return;
    }
    c.checksum_differs = (a.offset >= 0 || b.offset >= 0) && (a.offset != b.offset || a.value != b.value);
}

// Gives every differing byte to the first thing that holds it, in the order listed:
// fields, fonts, checksum byte; what is left becomes ranges of other bytes.
void Account(const CompareSource& sa, const CompareSource& sb, Comparison& c) {
    const int common = std::min(c.a.length, c.b.length);
    std::vector<char> open(static_cast<size_t>(common), 0);  // differs and not yet told
    // Runs of equal bytes (most of two images) are passed over a block at a time.
    constexpr int kRun = 64;
    const uint8_t* pa = sa.bytes.data();
    const uint8_t* pb = sb.bytes.data();
    long long differ = 0;
    for (int i = 0; i < common;) {
        if (common - i >= kRun && std::memcmp(pa + i, pb + i, kRun) == 0) {
            i += kRun;
            continue;
        }
        for (const int end = std::min(common, i + kRun); i < end; ++i) {
            const bool d = pa[i] != pb[i];
            open[static_cast<size_t>(i)] = d;
            differ += d;
        }
    }
    c.totals.bytes_differ = differ + c.beyond_bytes;
    // The checksum bytes that differ; the checksum byte tells them, and a field or font code
    // that differs in nothing else is not listed (it would tell the same byte a second time).
    int sums[2] = {-1, -1};
    if (c.checksum_differs) {
        int k = 0;
        for (int at : {c.checksum_a.offset, c.checksum_b.offset})
            if (at >= 0 && at < common && open[static_cast<size_t>(at)]) sums[k++] = at;
    }
    // For spans: 1 when the only differing bytes in them are checksum bytes, 0 when others differ
    // too, -1 when none differs.
    auto onlySums = [&](const Spans& spans) {
        int found = -1;
        for (const Span& s : spans)
            for (int i = std::max(s.offset, 0); i < s.offset + s.length && i < common; ++i) {
                if (!open[static_cast<size_t>(i)]) continue;
                if (i != sums[0] && i != sums[1]) return 0;
                found = 1;
            }
        return found;
    };
    if (sums[0] >= 0) {
        std::erase_if(c.fields, [&](const FieldDifference& f) {
            if (!f.in_a || !f.in_b) return false;
            Spans all = f.at_a;
            all.insert(all.end(), f.at_b.begin(), f.at_b.end());
            return onlySums(all) == 1;
        });
        for (FontDifference& f : c.fonts)
            std::erase_if(f.codes, [&](int code) {
                return onlySums({{f.at_a + code * f.height, f.height}, {f.at_b + code * f.height, f.height}}) == 1;
            });
        std::erase_if(c.fonts, [](const FontDifference& f) { return f.codes.empty(); });
    }
    auto take = [&](Span s) {
        int n = 0;
        for (int i = std::max(s.offset, 0); i < s.offset + s.length && i < common; ++i)
            if (open[static_cast<size_t>(i)]) {
                open[static_cast<size_t>(i)] = 0;
                ++n;
            }
        return n;
    };
    if (c.checksum_differs) c.checksum_bytes = take({c.checksum_a.offset, 1}) + take({c.checksum_b.offset, 1});
    for (FieldDifference& f : c.fields) {
        for (const Span& s : f.at_a) f.bytes += take(s);
        for (const Span& s : f.at_b) f.bytes += take(s);
    }
    for (FontDifference& f : c.fonts)
        for (int code : f.codes) f.bytes += take({f.at_a + code * f.height, f.height}) + take({f.at_b + code * f.height, f.height});
    for (int i = 0; i < common; ++i) {
        // The next byte still open, straight away.
        const void* next = std::memchr(open.data() + i, 1, static_cast<size_t>(common - i));
        if (!next) break;
        i = static_cast<int>(static_cast<const char*>(next) - open.data());
        if (!c.other.empty() && c.other.back().last == i - 1) c.other.back().last = i;
        else c.other.push_back({{i, i}, {}, {}});
        OtherRange& r = c.other.back();
        if (r.a.size() < static_cast<size_t>(OtherRange::kShown)) {
            r.a.push_back(sa.bytes[static_cast<size_t>(i)]);
            r.b.push_back(sb.bytes[static_cast<size_t>(i)]);
        }
    }
    c.totals.fields = static_cast<int>(c.fields.size()) + (c.checksum_differs ? 1 : 0);
    for (const FontDifference& f : c.fonts) c.totals.font_codes += static_cast<int>(f.codes.size());
    c.totals.other_ranges = static_cast<int>(c.other.size());
    c.totals.past_ranges = c.beyond_ranges;
    c.totals.only_in_a = std::max(0LL, c.a.file_size - c.b.file_size);
    c.totals.only_in_b = std::max(0LL, c.b.file_size - c.a.file_size);
}

void AddNotes(Comparison& c) {
    for (const CompareSide* s : {&c.a, &c.b}) {
        const char* who = s == &c.a ? "A" : "B";
        if (s->file_size > kImageBufSize)
            c.notes.push_back(std::string(who) + "'s file has " + GroupedNumber(s->file_size) +
                              " bytes: only its first 65,536 are read as an image; past them the two files are compared byte for byte");
    }
    if (c.a.file_size != c.b.file_size) {
        // Offsets with 4 digits, or as many as the longer file needs.
        const long long common = std::min(c.a.file_size, c.b.file_size), longer = std::max(c.a.file_size, c.b.file_size);
        const int digits = longer > kImageBufSize ? 6 : 4;
        auto at = [digits](long long o) { return Hex(static_cast<uint64_t>(o), digits); };
        std::string n = "lengths differ: A has " + GroupedNumber(c.a.file_size) + " bytes, B " +
                        GroupedNumber(c.b.file_size) + "; compared as far as both go";
        if (common > 0) n += " (" + at(0) + "–" + at(common - 1) + ")";
        const long long only = longer - common;
        n += "; " + at(common) + (only > 1 ? "–" + at(longer - 1) : "") + ", " + Count(only, "byte", "bytes") +
             " only in " + (c.a.file_size > c.b.file_size ? "A" : "B");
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

// Ascending numbers as runs: "0–3, 7" (each number as name gives it).
std::string RunsText(const std::vector<int>& v, const std::function<std::string(int)>& name) {
    std::string s;
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
        if (!s.empty()) s += ", ";
        s += name(v[i]);
        if (j > i) s += "–" + name(v[j]);
        i = j + 1;
    }
    return s;
}

// The values of folded fields as their least and greatest: "200.00–200.15 MHz".
std::string ValueRange(std::vector<std::string> values) {
    auto number = [](const std::string& s) { return std::strtod(s.c_str(), nullptr); };
    std::stable_sort(values.begin(), values.end(),
                     [&](const std::string& x, const std::string& y) { return number(x) < number(y); });
    const std::string &lo = values.front(), &hi = values.back();
    if (lo == hi) return lo;
    // A unit both share is said once.
    const size_t ul = lo.rfind(' '), uh = hi.rfind(' ');
    if (ul != std::string::npos && uh != std::string::npos && lo.substr(ul) == hi.substr(uh))
        return lo.substr(0, ul) + "–" + hi;
    return lo + "–" + hi;
}

// "at 0x070C, 2 bytes", or where each image holds it.
std::string WhereText(const Spans& a, const Spans& b) {
    if (a.empty() && b.empty()) return "";
    if (b.empty()) return "at " + SpansText(a);
    if (a.empty() || a == b) return "at " + SpansText(b);
    return "A at " + SpansText(a) + "; B at " + SpansText(b);
}

std::string FieldLine(const ShownField& f) {
    if (f.in_a && f.in_b) {
        const std::string where = WhereText(f.at_a, f.at_b);
        return f.label + ": A " + f.a + ", B " + f.b + (where.empty() ? "" : " (" + where + ")");
    }
    const bool a = f.in_a;
    const std::string where = WhereText(a ? f.at_a : Spans{}, a ? Spans{} : f.at_b);
    return f.label + ": only in " + (a ? "A" : "B") + " (" + (a ? f.a : f.b) + (where.empty() ? "" : ", " + where) +
           "); " + (a ? "B" : "A") + " does not hold it";
}

}  // namespace

std::string GroupedNumber(long long n) {
    std::string s = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return n < 0 ? "-" + s : s;
}

std::string Count(long long n, const std::string& singular, const std::string& plural) {
    return GroupedNumber(n) + " " + (n == 1 ? singular : plural);
}

std::string RangeText(const ByteRange& r) {
    const int n = r.bytes();
    std::string s = Offset(r.first);
    if (n > 1) s += "–" + Offset(r.last);
    return s + ", " + Count(n, "byte", "bytes");
}

std::string SpansText(const std::vector<Span>& spans) {
    Spans s;
    for (const Span& x : spans)
        if (x.length > 0) s.push_back(x);
    std::sort(s.begin(), s.end(), [](const Span& x, const Span& y) { return x.offset < y.offset; });
    Spans m;
    for (const Span& x : s) {
        if (!m.empty() && x.offset <= m.back().offset + m.back().length)
            m.back().length = std::max(m.back().length, x.offset + x.length - m.back().offset);
        else
            m.push_back(x);
    }
    if (m.empty()) return "";
    const bool same = std::all_of(m.begin(), m.end(), [&](const Span& x) { return x.length == m[0].length; });
    if (m.size() == 1) return Offset(m[0].offset) + ", " + Count(m[0].length, "byte", "bytes");
    if (m.size() > 4) {
        long long total = 0;
        for (const Span& x : m) total += x.length;
        const std::string range = " from " + Offset(m.front().offset) + " to " + Offset(m.back().offset);
        if (same) return GroupedNumber(static_cast<long long>(m.size())) + " places of " +
                         Count(m[0].length, "byte", "bytes") + range;
        return GroupedNumber(static_cast<long long>(m.size())) + " places, " + Count(total, "byte", "bytes") +
               " in all," + range;
    }
    std::string t;
    for (const Span& x : m) {
        if (!t.empty()) t += same ? ", " : "; ";
        t += Offset(x.offset);
        if (!same) t += ", " + Count(x.length, "byte", "bytes");
    }
    if (same) t += ", " + GroupedNumber(m[0].length) + (m[0].length == 1 ? " byte each" : " bytes each");
    return t;
}

std::string HexBytes(const std::vector<uint8_t>& bytes, int total) {
    std::string s;
    for (size_t i = 0; i < bytes.size() && i < static_cast<size_t>(OtherRange::kShown); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (!s.empty()) s += " ";
        s += b;
    }
    if (total > static_cast<int>(std::min<size_t>(bytes.size(), OtherRange::kShown))) s += " …";
    return s;
}

std::string CodesText(const std::vector<int>& codes) {
    const std::string s = RunsText(codes, [](int c) { return Hex(static_cast<unsigned>(c), 2); });
    return s + " (" + Count(static_cast<long long>(codes.size()), "code", "codes") + ")";
}

bool ReadCompareSource(const std::string& path, CompareSource* out, std::string* why) {
    out->name = path;
    out->path = path;
    return ReadFileBytes(path, kImageBufSize, &out->bytes, why, &out->file_size);
}

namespace {

// Compares the two files past the image's bytes, as far as both go, a block at a time; each
// differing range is counted, the first kBeyondShown kept. A read that fails or stops short
// is told in a note.
void CompareBeyond(const CompareSource& sa, const CompareSource& sb, Comparison& c) {
    const long long end = std::min(sa.file_size, sb.file_size);
    if (end <= kImageBufSize) return;
    if (sa.path.empty() || sb.path.empty()) {
        c.beyond_in_part = true;
        c.notes.push_back("past the first 65,536 bytes the files are not compared: " +
                          std::string(sa.path.empty() ? "A" : "B") + " gives only its image's bytes");
        return;
    }
    std::string why;
    const int fa = OpenRegularForRead(sa.path, &why);
    const int fb = fa < 0 ? -1 : OpenRegularForRead(sb.path, &why);
    constexpr size_t kBlock = 1 << 20;
    std::vector<uint8_t> ba(kBlock), bb(kBlock);
    long long runFirst = -1, runLast = -2;
    auto flush = [&] {
        if (runFirst < 0) return;
        ++c.beyond_ranges;
        c.beyond_bytes += runLast - runFirst + 1;
        if (c.beyond.size() < Comparison::kBeyondShown) c.beyond.push_back({runFirst, runLast});
        runFirst = -1;
    };
    long long at = kImageBufSize;
    while (fa >= 0 && fb >= 0 && at < end) {
        const size_t want = static_cast<size_t>(std::min<long long>(kBlock, end - at));
        int ea = 0, eb = 0;
        const size_t ga = ReadFully(fa, ba.data(), want, &ea, at), gb = ReadFully(fb, bb.data(), want, &eb, at);
        const size_t got = std::min(ga, gb);
        if (got == 0 || std::memcmp(ba.data(), bb.data(), got) != 0)
            for (size_t i = 0; i < got; ++i) {
                if (ba[i] == bb[i]) continue;
                const long long o = at + static_cast<long long>(i);
                if (runFirst >= 0 && o != runLast + 1) flush();
                if (runFirst < 0) runFirst = o;
                runLast = o;
            }
        if (got < want) {
            why = std::string(got == ga ? sa.name : sb.name) + " ended or could not be read at byte " + GroupedNumber(at + static_cast<long long>(got));
            break;
        }
        at += static_cast<long long>(got);
    }
    flush();
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    if (!why.empty()) {
        c.notes.push_back("past the image's bytes the files were compared only in part: " + why);
        c.beyond_in_part = true;  // not known to be the same
    }
    for (const auto& [first, last] : c.beyond)
        c.notes.push_back("past the first 65,536 bytes: " + GroupedNumber(last - first + 1) +
                          (last > first ? " bytes differ" : " byte differs") + " at 0x" + HexDigits(static_cast<uint64_t>(first), 6) +
                          "–0x" + HexDigits(static_cast<uint64_t>(last), 6));
    if (c.beyond_ranges > static_cast<long long>(c.beyond.size()))
        c.notes.push_back("past the first 65,536 bytes: " + GroupedNumber(c.beyond_ranges - static_cast<long long>(c.beyond.size())) +
                          " more differing ranges");
}

}  // namespace

Comparison CompareImages(const CompareSource& sa, const CompareSource& sb) {
    Comparison c;
    // Two sides of two 64 KiB images each: kept off the stack.
    auto A = std::make_unique<Side>(), B = std::make_unique<Side>();
    Prepare(sa, *A, c.a);
    Prepare(sb, *B, c.b);
    AddNotes(c);

    Collector col(c);
    CompareHeader(*A, *B, c, col);
    CompareIdentification(*A, *B, col);
    ComparePci(*A, *B, col);
    if (A->supported && B->supported) {
        CompareBlock(*A, *B, col);
        CompareTables(*A, *B, col);
        CompareInfo(*A, *B, col);
    }
    CompareAltTables(*A, *B, col);
    CompareFonts(*A, *B, c);
    CompareChecksums(*A, *B, c);
    CompareBeyond(sa, sb, c);
    c.same_bytes = sa.file_size == sb.file_size && sa.bytes == sb.bytes && c.beyond_ranges == 0 && !c.beyond_in_part;
    Account(sa, sb, c);
    return c;
}

std::vector<ShownField> ShownFields(const Comparison& c, bool all) {
    std::vector<ShownField> out;
    // The same field of several groups, held the same way, folds into the line of the first.
    std::map<std::tuple<std::string, bool, bool>, size_t> folded;  // (field, in A, in B) -> line
    std::map<std::tuple<std::string, bool, bool>, int> count;
    auto what = [](const FieldDifference& f) { return f.key.substr(f.key.find('.') + 1); };
    if (!all)
        for (const FieldDifference& f : c.fields)
            if (f.group >= 0) ++count[{what(f), f.in_a, f.in_b}];
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const FieldDifference& f = c.fields[i];
        const auto k = std::make_tuple(f.group >= 0 ? what(f) : "", f.in_a, f.in_b);
        if (all || f.group < 0 || count[k] < 2) {
            out.push_back({f.key, f.label, f.in_a, f.in_b, f.a, f.b, f.at_a, f.at_b, f.bytes, {}, {i}});
            continue;
        }
        auto [it, fresh] = folded.emplace(k, out.size());
        if (fresh) out.push_back({"groups[*]." + what(f), "", f.in_a, f.in_b, "", "", {}, {}, 0, {}, {}});
        ShownField& s = out[it->second];
        s.groups.push_back(f.group);
        s.members.push_back(i);
        s.at_a.insert(s.at_a.end(), f.at_a.begin(), f.at_a.end());
        s.at_b.insert(s.at_b.end(), f.at_b.begin(), f.at_b.end());
        s.bytes += f.bytes;
    }
    for (ShownField& s : out) {
        if (s.groups.empty()) continue;
        const FieldDifference& first = c.fields[s.members[0]];
        const std::string own = "group " + std::to_string(first.group) + " ";
        s.label = "groups " + RunsText(s.groups, [](int g) { return std::to_string(g); }) + " " + first.label.substr(own.size());
        std::vector<std::string> a, b;
        for (size_t m : s.members) {
            a.push_back(c.fields[m].a);
            b.push_back(c.fields[m].b);
        }
        if (s.in_a) s.a = ValueRange(a);
        if (s.in_b) s.b = ValueRange(b);
    }
    return out;
}

std::string TotalsText(const Comparison& c) {
    const CompareTotals& t = c.totals;
    std::string s;
    auto part = [&s](int n, const char* one, const char* many) {
        if (n > 0) s += Count(n, one, many) + ", ";
    };
    part(t.fields, "field", "fields");
    part(t.font_codes, "font code", "font codes");
    part(t.other_ranges, "other range", "other ranges");
    if (t.past_ranges > 0)
        s += Count(t.past_ranges, "range past the first 65,536 bytes", "ranges past the first 65,536 bytes") + ", ";
    s += GroupedNumber(t.bytes_differ) + (t.bytes_differ == 1 ? " byte differs" : " bytes differ");
    if (c.beyond_in_part) s += " (past the first 65,536 bytes compared only in part)";
    if (t.only_in_a > 0) s += "; " + Count(t.only_in_a, "byte", "bytes") + " only in A";
    if (t.only_in_b > 0) s += "; " + Count(t.only_in_b, "byte", "bytes") + " only in B";
    return s;
}

std::string ComparisonText(const Comparison& c, bool all) {
    std::string t;
    auto line = [&t](const std::string& s) { t += s + "\n"; };
    for (const CompareSide* s : {&c.a, &c.b}) {
        std::string d = std::string(s == &c.a ? "A: " : "B: ") + s->name + " (";
        if (s->supported)
            d += std::string(GenerationName(s->generation)) + ", " + (s->newer_layout ? "newer" : "older") + " layout, ";
        else
            d += "not supported, ";
        d += Count(s->length, "byte", "bytes") + ")";
        line(d);
    }
    if (c.same_bytes) {
        line("The two files are the same, byte for byte.");
        return t;
    }
    for (const std::string& n : c.notes) line(n);
    for (const ShownField& f : ShownFields(c, all)) line(FieldLine(f));
    if (c.font_block_a >= 0 && c.font_block_b < 0)
        line("text-mode fonts: only in A (at " + Offset(c.font_block_a) + "); none found in B");
    else if (c.font_block_b >= 0 && c.font_block_a < 0)
        line("text-mode fonts: only in B (at " + Offset(c.font_block_b) + "); none found in A");
    for (const FontDifference& f : c.fonts) {
        const std::string glyph = Count(f.height, "byte", "bytes") + " a code";
        line(std::to_string(f.height) + "-row font: codes " + CodesText(f.codes) +
             (f.at_a == f.at_b ? " (font at " + Offset(f.at_a) + ", " + glyph + ")"
                               : " (A's font at " + Offset(f.at_a) + ", B's at " + Offset(f.at_b) + ", " + glyph + ")"));
    }
    if (c.checksum_differs) {
        auto sum = [](const ChecksumByte& s) {
            if (s.offset < 0) return std::string("none");
            return Hex(s.value, 2) + " at " + Offset(s.offset) + (s.right ? " (right)" : " (wrong)");
        };
        line("checksum byte: A " + sum(c.checksum_a) + ", B " + sum(c.checksum_b));
    }
    const size_t shown = all ? c.other.size() : std::min(c.other.size(), kOtherRangesShown);
    for (size_t i = 0; i < shown; ++i) {
        const OtherRange& r = c.other[i];
        line("other bytes: " + RangeText(r) + ": A " + HexBytes(r.a, r.bytes()) + ", B " + HexBytes(r.b, r.bytes()));
    }
    if (shown < c.other.size()) {
        long long rest = 0;
        for (size_t i = shown; i < c.other.size(); ++i) rest += c.other[i].bytes();
        const long long n = static_cast<long long>(c.other.size() - shown);
        line("… and " + GroupedNumber(n) + (n == 1 ? " more range" : " more ranges") + " of other bytes (" +
             Count(rest, "byte", "bytes") + ") left out; tarnell-cli diff --all lists them");
    }
    if (c.notes.empty() && c.fields.empty() && c.fonts.empty() && !c.checksum_differs && c.other.empty())
        line("The images hold the same bytes; the files differ beyond them.");
    line(TotalsText(c));
    return t;
}

}  // namespace tarnell
