#include "ops/compare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <memory>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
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

// One alternate 9-pixel table: entries of a code byte and the glyph's rows, ended by a 0
// code byte, read as the font command reads it.
struct CompareAltTable {
    bool ended = false;
    Span span;               // the entries and the 0 code
    std::vector<int> codes;
};

// One side, made ready once: the file's bytes behind the 0xFF fill exactly as read (the decode
// runs on them, and they are placed anew after it, which may enlarge area 1's size word), with
// the image members the decode set, its result, and what the comparison looks up in the side.
struct CompareInput::Side {
    std::string name, path;
    long long file_size = 0;
    std::vector<uint8_t> rest;   // bytes given past the image's 65,536 (none when read from a file)
    std::unique_ptr<Image> own;  // the side's own buffer, when it was given none
    Image* image = nullptr;      // the buffer: a fresh image for each prepare
    Decoded d;
    bool signature = false;
    bool supported = false;
    int length = 0;  // bytes compared from this side
    int font_block = -1;
    bool alt_recognised = false;  // the font command recognises the alternate tables
    CompareAltTable alt[2];        // the 14-row table, then the 16-row table behind its 0 code
    FieldSpans ident;                   // where the identification line's strings lie
    ChecksumByte checksum;
    CompareSide out;

    const Image& raw() const { return *image; }
    // The span lies within the bytes this side gives.
    bool holds(Span s) const { return s.offset >= 0 && s.length > 0 && s.offset + s.length <= length; }
    ConstByteView bytes() const { return image->bytes(); }
    const uint8_t* data() const { return image->buff.data(); }
};

namespace {

using Side = CompareInput::Side;

// The listing's text is written into one string in place: a comparison of two unlike images
// has many lines, each made of numbers, offsets and counts, and temporaries for each would
// cost more than the writing.

// "0x" and v in capital hexadecimal digits, at least digits of them (as Hex writes it).
void PutHex(std::string& t, uint64_t v, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (digits == 4 && v <= 0xFFFF) {  // an offset or a word, most of what is written
        const char b[6] = {'0', 'x', kDigits[v >> 12], kDigits[v >> 8 & 0xF], kDigits[v >> 4 & 0xF], kDigits[v & 0xF]};
        t.append(b, sizeof b);
        return;
    }
    if (digits == 2 && v <= 0xFF) {  // a byte
        const char b[4] = {'0', 'x', kDigits[v >> 4], kDigits[v & 0xF]};
        t.append(b, sizeof b);
        return;
    }
    char b[2 + 24];
    int n = 0;
    char d[24];
    do {
        d[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < digits && n < static_cast<int>(sizeof d)) d[n++] = '0';
    b[0] = '0';
    b[1] = 'x';
    for (int i = 0; i < n; ++i) b[2 + i] = d[n - 1 - i];
    t.append(b, static_cast<size_t>(2 + n));
}

// An offset in an image: "0x070C".
void PutOffset(std::string& t, int v) { PutHex(t, static_cast<unsigned>(v), 4); }
// Hex as the base text helpers write it ("0x001A"), made in one string.
std::string HexText(uint64_t v, int digits = 1) {
    std::string s;
    PutHex(s, v, digits);
    return s;
}

std::string Offset(int v) {
    std::string s;
    PutOffset(s, v);
    return s;
}

// 32768 as "32,768".
void PutGrouped(std::string& t, long long n) {
    char b[32];
    int at = sizeof b;
    unsigned long long v = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) b[--at] = ',';
        b[--at] = static_cast<char>('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0);
    if (n < 0) b[--at] = '-';
    t.append(b + at, sizeof b - static_cast<size_t>(at));
}

// "1 byte", "2 bytes".
void PutCount(std::string& t, long long n, const char* singular, const char* plural) {
    PutGrouped(t, n);
    t += ' ';
    t += n == 1 ? singular : plural;
}

// "0x1234–0x1240, 13 bytes"; a single byte: "0x1234, 1 byte".
void PutRange(std::string& t, const ByteRange& r) {
    const int n = r.bytes();
    PutOffset(t, r.first);
    if (n > 1) {
        t += "–";
        PutOffset(t, r.last);
    }
    t += ", ";
    PutCount(t, n, "byte", "bytes");
}

// The first bytes of a run of total bytes as hex ("00 A5 …" when more than shown).
void PutHexRun(std::string& t, const uint8_t* bytes, size_t count, int total) {
    const size_t shown = std::min<size_t>(count, OtherRange::kShown);
    char b[3 * OtherRange::kShown];
    size_t n = 0;
    for (size_t i = 0; i < shown; ++i) {
        b[n++] = ' ';
        b[n++] = "0123456789ABCDEF"[bytes[i] >> 4];
        b[n++] = "0123456789ABCDEF"[bytes[i] & 0xF];
    }
    if (n > 0) t.append(b + 1, n - 1);
    if (total > static_cast<int>(shown)) t += " …";
}
void PutHexBytes(std::string& t, const ShownBytes& bytes, int total) {
    PutHexRun(t, bytes.data(), bytes.size(), total);
}

// Ascending numbers as runs: "0–3, 7", in hex of two digits ("0x41–0x5A") or in decimal.
// The n numbers are at(0) ... at(n - 1).
template <class At>
void PutRuns(std::string& t, size_t n, At at, bool hex) {
    auto put = [&t, hex](int x) {
        if (hex) PutHex(t, static_cast<unsigned>(x), 2);
        else t += std::to_string(x);
    };
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j + 1 < n && at(j + 1) == at(j) + 1) ++j;
        if (i > 0) t += ", ";
        put(at(i));
        if (j > i) {
            t += "–";
            put(at(j));
        }
        i = j + 1;
    }
}

// Codes as ranges: "0x41–0x5A, 0x61 (27 codes)".
void PutCodes(std::string& t, const std::vector<int>& codes) {
    PutRuns(t, codes.size(), [&codes](size_t k) { return codes[k]; }, true);
    t += " (";
    PutCount(t, static_cast<long long>(codes.size()), "code", "codes");
    t += ')';
}

// The places of a folded line (two at most for each group), sorted and merged in place.
using SpanBuffer = InlineSpans<40>;

// Where a field lies: "0x070C, 2 bytes"; "0x0244, 0x0286, 2 bytes each"; the spans sorted and
// merged where they touch; nothing when none has a byte.
void PutSpans(std::string& t, const Span* spans, size_t count) {
    if (count == 1 && spans[0].length > 0) {
        PutOffset(t, spans[0].offset);
        t += ", ";
        PutCount(t, spans[0].length, "byte", "bytes");
        return;
    }
    SpanBuffer buf;
    for (size_t i = 0; i < count; ++i)
        if (spans[i].length > 0) buf.push_back(spans[i]);
    Span* m = buf.data();
    std::sort(m, m + buf.size(), [](const Span& x, const Span& y) { return x.offset < y.offset; });
    size_t n = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const Span x = m[i];
        if (n > 0 && x.offset <= m[n - 1].offset + m[n - 1].length)
            m[n - 1].length = std::max(m[n - 1].length, x.offset + x.length - m[n - 1].offset);
        else
            m[n++] = x;
    }
    if (n == 0) return;
    bool same = true;
    for (size_t i = 1; i < n; ++i) same = same && m[i].length == m[0].length;
    if (n == 1) {
        PutOffset(t, m[0].offset);
        t += ", ";
        PutCount(t, m[0].length, "byte", "bytes");
        return;
    }
    if (n > 4) {
        long long total = 0;
        for (size_t i = 0; i < n; ++i) total += m[i].length;
        PutGrouped(t, static_cast<long long>(n));
        if (same) {
            t += " places of ";
            PutCount(t, m[0].length, "byte", "bytes");
        } else {
            t += " places, ";
            PutCount(t, total, "byte", "bytes");
            t += " in all,";
        }
        t += " from ";
        PutOffset(t, m[0].offset);
        t += " to ";
        PutOffset(t, m[n - 1].offset);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) t += same ? ", " : "; ";
        PutOffset(t, m[i].offset);
        if (!same) {
            t += ", ";
            PutCount(t, m[i].length, "byte", "bytes");
        }
    }
    if (same) {
        t += ", ";
        PutGrouped(t, m[0].length);
        t += m[0].length == 1 ? " byte each" : " bytes each";
    }
}

// A clock as MhzText writes it, with its unit: "200.00 MHz". A clock the image holds (in steps
// of 10 kHz) is written from its count of steps: its value lies so near that count that the
// formatted print, which rounds the exact value, writes the same digits; any other value is
// written by the print.
std::string Mhz(double v) {
    const double hundredths = v * 100;
    if (!std::signbit(v) && hundredths < 1e9) {
        const double steps = std::nearbyint(hundredths);
        if (std::fabs(hundredths - steps) < 1e-6) {
            long long n = static_cast<long long>(steps);
            char b[32];
            int at = sizeof b;
            for (const char c : {'z', 'H', 'M', ' '}) b[--at] = c;
            b[--at] = static_cast<char>('0' + n % 10);
            b[--at] = static_cast<char>('0' + n / 10 % 10);
            b[--at] = '.';
            n /= 100;
            do {
                b[--at] = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
            return std::string(b + at, sizeof b - static_cast<size_t>(at));
        }
    }
    char b[48];
    std::snprintf(b, sizeof b, "%.2f MHz", v);
    return b;
}

// Text bytes in quotes, as code page 437 shows them (up to a 0 byte, as Cp437ToUtf8 reads them);
// printable ASCII, which most strings of an image are, is the same in UTF-8.
std::string Quoted(const std::string& bytes) {
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    std::string s;
    s.reserve(end + 2);
    s += '"';
    if (std::all_of(bytes.begin(), bytes.begin() + static_cast<long>(end), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
        s.append(bytes, 0, end);
    } else {
        // Each byte as UTF-8 of its character, written in place (four bytes at most).
        const size_t at = s.size();
        s.resize(at + 4 * end);
        char* p = s.data() + at;
        for (size_t i = 0; i < end; ++i) p = WriteUtf8(p, Cp437ToUnicode(static_cast<uint8_t>(bytes[i])));
        s.resize(static_cast<size_t>(p - s.data()));
    }
    s += '"';
    return s;
}

// Where a group's fields lie in a decoded, supported image. The write-back stores
// an older-layout group's clocks in its record as well as in the lists.
FieldSpans CoreSpans(const Image& img, const TablesDecoded& t, int g) {
    FieldSpans s;
    if (t.lists_found) s.push_back({img.COREptr + 2 * g, 2});
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + kRecordCoreClock, 2});
    return s;
}
FieldSpans MemSpans(const Image& img, const TablesDecoded& t, int g) {
    FieldSpans s;
    if (t.lists_found && img.GeForce == 2) s.push_back({img.MEMptr + 2 * g, 2});
    if (t.lists_found && img.GeForce == 3 && g == 0) s.push_back({img.MEMptr, 2});
    if (img.GeForce < 3 && img.NewVersion == 0) s.push_back({img.bmp_MemInitTblPTR[g] + kRecordMemClock, 2});
    return s;
}
FieldSpans TypeSpans(const Image& img, int g) {
    if (img.GeForce < 3) return {{img.bmp_MemInitTblPTR[g] + kRecordMemType, 2}};
    return {};
}

// The four strings of the identification line, each with its 0 byte.
FieldSpans IdentSpans(const Image& img) {
    FieldSpans s;
    const ConstByteView b = img.bytes();
    for (int word : {kBlockOemString, kBlockVendorString, kBlockProductString, kBlockFourthString}) {
        const int at = b.u16(kConfigBlock + word);
        s.push_back({at, static_cast<int>(std::min<size_t>(b.strlen_at(at), 255)) + 1});
    }
    return s;
}

// How a structure's bytes read: a word, a byte, a run of bytes. Each reads the span's bytes
// alone, so that equal bytes read the same.
using Format = std::string (*)(const ConstByteView&, Span);

std::string ByteHex(const ConstByteView& b, Span s) { return HexText(b.u8(s.offset), 2); }
std::string WordHex(const ConstByteView& b, Span s) { return HexText(b.u16(s.offset), 4); }
std::string RunHex(const ConstByteView& b, Span s) {
    uint8_t first[OtherRange::kShown];
    const int shown = std::clamp(s.length, 0, OtherRange::kShown);
    for (int i = 0; i < shown; ++i) first[i] = b.u8(s.offset + i);
    std::string t;
    PutHexRun(t, first, static_cast<size_t>(shown), s.length);
    return t;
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
std::string WordBytes(const ConstByteView& b, Span s) {
    std::string t;
    PutCount(t, b.u16(s.offset), "byte", "bytes");
    return t;
}
std::string WordBlocks(const ConstByteView& b, Span s) {
    const int n = b.u16(s.offset);
    std::string t;
    PutGrouped(t, n);
    t += " (";
    PutCount(t, n * static_cast<long long>(kLengthUnit), "byte", "bytes");
    t += ')';
    return t;
}
std::string ClassCode(const ConstByteView& b, Span s) {
    return HexText(static_cast<unsigned>(b.u8(s.offset + 2) << 16 | b.u8(s.offset + 1) << 8 | b.u8(s.offset)), 6);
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
constexpr StructField kPciFields[] = {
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

// The configuration block's bytes the decode reads, by their place in the block; gens:
// the generations that read them (0: all).
struct BlockField {
    StructField f;
    int gens;  // 0 every generation, 12 the GeForce 256 and GeForce2, 3 the GeForce3
};
constexpr BlockField kBlockFields[] = {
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
bool ReadBy(int gens, int generation) { return gens == 0 || (gens == 12 ? generation < 3 : generation == 3); }

// A field's key and label, in storage that lasts the program's run; group: the group of a
// group's field.
struct Name {
    const char* key;
    const char* label;
    int group = -1;
    const char* keyText() const { return key; }
    const char* labelText() const { return label; }
    const char* what = nullptr;  // a group's field: its key within the group
};

// The names of a group's field for each group, "groups[3].core_mhz" and "group 3 core clock",
// made once.
class GroupFieldNames {
public:
    GroupFieldNames(const char* key, const char* label) : what_(key) {
        for (int g = 0; g < kGroups; ++g) {
            keys_[static_cast<size_t>(g)] = "groups[" + std::to_string(g) + "]." + key;
            labels_[static_cast<size_t>(g)] = "group " + std::to_string(g) + " " + label;
        }
    }
    Name operator()(int g) const {
        return {keys_[static_cast<size_t>(g)].c_str(), labels_[static_cast<size_t>(g)].c_str(), g, what_};
    }

private:
    const char* what_;
    std::array<std::string, kGroups> keys_, labels_;
};

class Collector {
public:
    explicit Collector(Comparison& c) : c_(c) {}

    // Records the field when the images show it differently or only one holds it; true when
    // recorded. same: the values are known to read the same (they are not made then). The
    // values and the spans are made only for a field that is recorded.
    template <class N, class ValueA, class ValueB, class SpansA, class SpansB>
    bool record(const N& name, bool inA, bool inB, bool same, ValueA&& valueA, ValueB&& valueB, SpansA&& spansA,
                SpansB&& spansB) {
        if (!inA && !inB) return false;
        if (inA && inB && same) return false;
        std::string a = inA ? std::string(valueA()) : std::string(), b = inB ? std::string(valueB()) : std::string();
        if (inA && inB && a == b) return false;
        // Room for the fields of two unlike images (some 60 to 100), taken when the first is
        // recorded.
        if (c_.fields.capacity() == 0) c_.fields.reserve(128);
        FieldDifference& f = c_.fields.emplace_back();
        f.key = name.keyText();
        f.label = name.labelText();
        f.in_a = inA;
        f.in_b = inB;
        f.a = std::move(a);
        f.b = std::move(b);
        f.group = name.group;
        f.group_key = name.what;
        if (inA) f.at_a = spansA();
        if (inB) f.at_b = spansB();
        return true;
    }

    // A structure read straight from the bytes: at sa in A, at sb in B. Equal bytes read the same.
    bool raw(const Side& A, const Side& B, const Name& name, Span sa, Span sb, Format format, bool readA = true,
             bool readB = true) {
        const bool inA = readA && A.holds(sa), inB = readB && B.holds(sb);
        const bool same = inA && inB && sa.length == sb.length &&
                          std::memcmp(A.data() + sa.offset, B.data() + sb.offset, static_cast<size_t>(sa.length)) == 0;
        return record(name, inA, inB, same, [&] { return format(A.bytes(), sa); }, [&] { return format(B.bytes(), sb); },
                      [&] { return FieldSpans{sa}; }, [&] { return FieldSpans{sb}; });
    }

private:
    Comparison& c_;
};

// FieldSpans of one place.
auto At(Span s) {
    return [s] { return FieldSpans{s}; };
}

void CompareHeader(const Side& A, const Side& B, Comparison& c, Collector& col) {
    col.raw(A, B, {"signature", "ROM signature"}, {kRomSignatureWord, 2}, {kRomSignatureWord, 2}, RunHex);
    const Span length{kLengthByte, 1};
    const int la = c.a.image_length, lb = c.b.image_length;
    col.record(Name{"size", "image length"}, A.holds(length), B.holds(length), la == lb,
               [la] { return GroupedNumber(la) + " bytes"; }, [lb] { return GroupedNumber(lb) + " bytes"; }, At(length),
               At(length));
    if (A.signature && B.signature)
        col.raw(A, B, {"pci_pointer", "PCI data structure pointer"}, {kPciDataPointerWord, 2}, {kPciDataPointerWord, 2},
                WordHex);
}

int PciAt(const Side& s) { return s.bytes().u16(kPciDataPointerWord); }

void CompareIdentification(const Side& A, const Side& B, Collector& col) {
    const Identification& ia = A.d.ident;
    const Identification& ib = B.d.ident;
    if (!ia.fields_shown || !ib.fields_shown) return;
    const IdentFields& fa = ia.fields;
    const IdentFields& fb = ib.fields;
    const Span version{kVersionAt, kVersionBytes}, date{kDateBytesAt, kDateBytes};
    col.record(Name{"version", "version"}, true, true, fa.version == fb.version, [&] { return fa.version; },
               [&] { return fb.version; }, At(version), At(version));
    col.record(Name{"date", "date"}, true, true, fa.date == fb.date, [&] { return Quoted(fa.date); },
               [&] { return Quoted(fb.date); }, At(date), At(date));
    if (ia.ident_shown && ib.ident_shown)
        col.record(Name{"ident", "identification"}, true, true, fa.ident == fb.ident, [&] { return Quoted(fa.ident); },
                   [&] { return Quoted(fb.ident); }, [&] { return A.ident; }, [&] { return B.ident; });
    col.record(Name{"id_words[0]", "first identification word"}, true, true, fa.id1 == fb.id1,
               [&] { return HexText(fa.id1, 4); }, [&] { return HexText(fb.id1, 4); }, At({kIdWord1, 2}), At({kIdWord1, 2}));
    col.record(Name{"id_words[1]", "second identification word"}, true, true, fa.id2 == fb.id2,
               [&] { return HexText(fa.id2, 4); }, [&] { return HexText(fb.id2, 4); }, At({kIdWord2, 2}), At({kIdWord2, 2}));
    const int pa = PciAt(A) + kPciDeviceIdWord, pb = PciAt(B) + kPciDeviceIdWord;
    col.record(Name{"device_id", "device id"}, true, true, fa.device_id == fb.device_id,
               [&] { return HexText(fa.device_id, 4); }, [&] { return HexText(fb.device_id, 4); }, At({pa, 2}), At({pb, 2}));
}

void ComparePci(const Side& A, const Side& B, Collector& col) {
    if (!A.signature || !B.signature) return;
    const int pa = PciAt(A), pb = PciAt(B);
    for (const StructField& f : kPciFields)
        col.raw(A, B, {f.key, f.label}, {pa + f.at, f.length}, {pb + f.at, f.length}, f.format);
}

void CompareBlock(const Side& A, const Side& B, Collector& col) {
    for (const BlockField& f : kBlockFields)
        col.raw(A, B, {f.f.key, f.f.label}, {kConfigBlock + f.f.at, f.f.length}, {kConfigBlock + f.f.at, f.f.length},
                f.f.format, ReadBy(f.gens, A.d.ident.generation), ReadBy(f.gens, B.d.ident.generation));
}

std::string WordMhz(const ConstByteView& b, Span s) { return Mhz(WordToMHz(b.u16(s.offset))); }
// A record's clock words that are not the group's clocks: those of the newer layout.
bool RecordWords(const Side& s) { return s.raw().GeForce < 3 && s.raw().NewVersion == 1; }

void CompareTables(const Side& A, const Side& B, Collector& col) {
    const TablesDecoded& ta = A.d.tables;
    const TablesDecoded& tb = B.d.tables;
    const Image& ia = A.raw();
    const Image& ib = B.raw();
    col.record(Name{"image_flag", "image flag"}, true, true, ta.image_flag == tb.image_flag,
               [&] { return std::to_string(ta.image_flag); }, [&] { return std::to_string(tb.image_flag); },
               At({kImageFlagByte, 1}), At({kImageFlagByte, 1}));
    col.record(Name{"memory_type_selector", "memory type selector"}, ta.selector_visible, tb.selector_visible,
               ta.selector == tb.selector, [&] { return std::to_string(ta.selector); },
               [&] { return std::to_string(tb.selector); }, At({ia.bmp_GenInitTblPTR + kSelectorWord, kSelectorBytes}),
               At({ib.bmp_GenInitTblPTR + kSelectorWord, kSelectorBytes}));
    auto held = [](const auto& f) { return f.set && !f.dimmed; };
    static const GroupFieldNames core("core_mhz", "core clock"), mem("mem_mhz", "memory clock"),
        type("mem_type", "memory type"), recordMem("record_mem_word", "record's memory clock word"),
        recordCore("record_core_word", "record's core clock word");
    for (int g = 0; g < kGroups; ++g) {
        const GroupFields& a = ta.groups[g];
        const GroupFields& b = tb.groups[g];
        col.record(core(g), held(a.core), held(b.core), a.core.mhz == b.core.mhz,
                   [&] { return Mhz(a.core.mhz); }, [&] { return Mhz(b.core.mhz); },
                   [&] { return CoreSpans(ia, ta, g); }, [&] { return CoreSpans(ib, tb, g); });
        col.record(mem(g), held(a.mem), held(b.mem), a.mem.mhz == b.mem.mhz,
                   [&] { return Mhz(a.mem.mhz); }, [&] { return Mhz(b.mem.mhz); },
                   [&] { return MemSpans(ia, ta, g); }, [&] { return MemSpans(ib, tb, g); });
        col.record(type(g), held(a.type), held(b.type), a.type.value == b.type.value,
                   [&] { return HexText(a.type.value, 4); }, [&] { return HexText(b.type.value, 4); },
                   [&] { return TypeSpans(ia, g); }, [&] { return TypeSpans(ib, g); });
        // The newer layout's records keep clock words too: the window does not show them and a
        // save leaves them as they are.
        const int ra = ia.bmp_MemInitTblPTR[g], rb = ib.bmp_MemInitTblPTR[g];
        col.raw(A, B, recordMem(g), {ra + kRecordMemClock, 2},
                {rb + kRecordMemClock, 2}, WordMhz, RecordWords(A), RecordWords(B));
        col.raw(A, B, recordCore(g), {ra + kRecordCoreClock, 2},
                {rb + kRecordCoreClock, 2}, WordMhz, RecordWords(A), RecordWords(B));
    }
    // The headers the list search recognised: the lists follow them.
    auto header = [](int list, bool found) {
        return found ? Span{list - kClockListWords, kClockListWords} : Span{-1, 0};
    };
    col.raw(A, B, {"core_list_header", "core clock list header"}, header(ta.core_list, ta.core_list != kNone),
            header(tb.core_list, tb.core_list != kNone), RunHex);
    const bool listA = ia.GeForce == 2 && ta.mem_list != kNone;
    const bool listB = ib.GeForce == 2 && tb.mem_list != kNone;
    col.raw(A, B, {"mem_list_header", "memory clock list header"}, header(ta.mem_list, listA),
            header(tb.mem_list, listB), RunHex);
}

// "2 strings at 0x0800, 0x080D": where an area's strings lie.
std::string LayoutText(const std::vector<InfoDecoded::StringAt>& at) {
    std::string s;
    PutCount(s, static_cast<long long>(at.size()), "string", "strings");
    for (size_t k = 0; k < at.size(); ++k) {
        s += k == 0 ? " at " : ", ";
        PutOffset(s, at[k].offset);
    }
    return s;
}

// An info area's field: "info.area1.lines[0]", "info area 1, line 1"; "info.area2.layout". The
// names of each line a comparison lists are made the first time and kept for the program's run
// (an area holds at most some thousands of lines).
struct InfoName {
    int area;
    int line;           // -1: the area's layout
    int group = -1;
    const char* what = nullptr;

    struct Names {
        std::string key, label;
    };
    const Names& names() const {
        static const Names layout[2] = {{"info.area1.layout", "info area 1 layout"},
                                        {"info.area2.layout", "info area 2 layout"}};
        if (line < 0) return layout[area - 1];
        static std::mutex lock;
        static std::deque<Names> lines[2];  // a deque keeps its elements in place as it grows
        const std::lock_guard<std::mutex> hold(lock);
        std::deque<Names>& made = lines[area - 1];
        for (size_t k = made.size(); k <= static_cast<size_t>(line); ++k)
            made.push_back({"info.area" + std::to_string(area) + ".lines[" + std::to_string(k) + "]",
                            "info area " + std::to_string(area) + ", line " + std::to_string(k + 1)});
        return made[static_cast<size_t>(line)];
    }
    const char* keyText() const { return names().key.c_str(); }
    const char* labelText() const { return names().label.c_str(); }
};

bool SameOffsets(const std::vector<InfoDecoded::StringAt>& a, const std::vector<InfoDecoded::StringAt>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const InfoDecoded::StringAt& x, const InfoDecoded::StringAt& y) { return x.offset == y.offset; });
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
        const size_t n = std::max(heldA ? la.size() : 0, heldB ? lb.size() : 0);
        for (size_t k = 0; k < n; ++k) {
            const bool inA = heldA && k < la.size(), inB = heldB && k < lb.size();
            col.record(InfoName{area, static_cast<int>(k)}, inA, inB, inA && inB && la[k] == lb[k],
                       [&] { return Quoted(la[k]); }, [&] { return Quoted(lb[k]); },
                       [&] { return FieldSpans{{atA[k].offset, atA[k].length}}; },
                       [&] { return FieldSpans{{atB[k].offset, atB[k].length}}; });
        }
        // The area as a whole: where its strings lie, its zero fill. Area 1 ends with the
        // 0 byte before area 2; area 2 runs to where its search stopped.
        auto span = [area](const InfoDecoded& i) {
            if (area == 1) return Span{i.first_offset, i.first_size + 1};
            const int from = i.first_offset + i.first_size + 1;
            return Span{from, i.end2 - from};
        };
        col.record(InfoName{area, -1}, heldA, heldB, SameOffsets(atA, atB), [&] { return LayoutText(atA); },
                   [&] { return LayoutText(atB); }, At(span(ia)), At(span(ib)));
        if (area == 2) {
            const Span ma{ia.end2, 4}, mb{ib.end2, 4};
            col.raw(A, B, {"info.end_marker", "info end marker"}, ma, mb, RunText, ia.marker, ib.marker);
        }
    }
}

// An entry: a code byte and the glyph's rows.
int AltEntryBytes(int rows) { return rows == 14 ? kAltEntry14 : kAltEntry16; }

// The bytes of a side's image its file holds: the table and glyph reads stop there, not in the fill.
int HeldExtent(const Side& s) { return std::min(ImageExtent(s.raw()), s.length); }

CompareAltTable ReadAltTable(const Side& s, int at, int rows) {
    CompareAltTable t;
    const ConstByteView b = s.bytes();
    const int extent = HeldExtent(s);
    // The entries are counted first, so that the codes take one allocation.
    int entries = 0;
    int q = at;
    for (; entries <= font::kAltTableMaxEntries && q >= 0 && q < extent; ++entries, q += AltEntryBytes(rows)) {
        if (b.u8(q) == 0) {
            t.ended = true;
            t.span = {at, q + 1 - at};
            break;
        }
    }
    t.codes.reserve(static_cast<size_t>(entries));
    for (int k = 0; k < entries; ++k) t.codes.push_back(b.u8(at + k * AltEntryBytes(rows)));
    return t;
}

std::string AltTableText(const CompareAltTable& t) { return t.codes.empty() ? "no entries" : "codes " + CodesText(t.codes); }

// A side holds the tables where the font command recognises them, or where it has
// blanked them (the 14-row table then begins with its 0 code).
bool HoldsAltTables(const Side& s) {
    const int at = s.font_block + kAltTable14;
    return s.alt_recognised || (at < HeldExtent(s) && s.data()[at] == 0);
}

void CompareAltTables(const Side& A, const Side& B, Collector& col) {
    if (A.font_block < 0 || B.font_block < 0) return;
    if (!A.alt_recognised && !B.alt_recognised) return;
    const bool holdsA = HoldsAltTables(A), holdsB = HoldsAltTables(B);
    static constexpr Name kNames[2] = {{"alt_table_14", "alternate 9-pixel table of the 14-row font"},
                                       {"alt_table_16", "alternate 9-pixel table of the 16-row font"}};
    for (int k = 0; k < 2; ++k) {
        const int rows = k == 0 ? 14 : 16;
        const CompareAltTable& ta = A.alt[k];
        const CompareAltTable& tb = B.alt[k];
        std::vector<int> differ;
        if (ta.codes == tb.codes && ta.ended && tb.ended) {
            // The same codes: say whose rows differ.
            for (size_t e = 0; e < ta.codes.size(); ++e) {
                const int ea = ta.span.offset + static_cast<int>(e) * AltEntryBytes(rows);
                const int eb = tb.span.offset + static_cast<int>(e) * AltEntryBytes(rows);
                if (std::memcmp(A.data() + ea + 1, B.data() + eb + 1, static_cast<size_t>(rows)) != 0)
                    differ.push_back(ta.codes[e]);
            }
        }
        const bool inA = holdsA && ta.ended, inB = holdsB && tb.ended;
        col.record(kNames[k], inA, inB, ta.codes == tb.codes && differ.empty(), [&] { return AltTableText(ta); },
                   [&] {
                       std::string b = AltTableText(tb);
                       if (!differ.empty()) b += "; the rows of " + CodesText(differ) + " differ";
                       return b;
                   },
                   At(ta.span), At(tb.span));
        // The 16-row table follows the 14-row table's 0 code.
        if (!inA || !inB) break;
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
    const uint8_t* a = A.data();
    const uint8_t* b = B.data();
    for (const FontArea& f : kFontAreas) {
        FontDifference d{f.height, {}, c.font_block_a + f.offset, c.font_block_b + f.offset};
        // A font both files hold whole and the same in both: no code to look at one by one.
        const int bytes = f.size;
        if (A.holds({d.at_a, bytes}) && B.holds({d.at_b, bytes}) &&
            std::memcmp(a + d.at_a, b + d.at_b, static_cast<size_t>(bytes)) == 0)
            continue;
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
    const ops::ChecksumState c = ops::ChecksumOf(side.raw());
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
    c.checksum_a = A.checksum;
    c.checksum_b = B.checksum;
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

// One bit a byte over the length both images have: set where the images differ and nothing
// has told the byte yet, with one bit a word that says the word may hold a set bit. Equal runs
// (most of two images) are passed over a block at a time, and differing blocks are read a word
// at a time; the search for the next set bit passes over empty words 64 at a time.
class OpenBytes {
public:
    OpenBytes(const uint8_t* a, const uint8_t* b, int n) : n_(std::clamp(n, 0, kImageBufSize)) { build(a, b); }
    long long count() const {
        long long n = 0;
        for (int w = nextWord(0); w < kWords; w = nextWord(w + 1)) n += std::popcount(w_[static_cast<size_t>(w)]);
        return n;
    }
    bool test(int i) const { return i >= 0 && i < n_ && (w_[static_cast<size_t>(i / 64)] >> (i % 64) & 1) != 0; }
    // The set bits of the span (cut to the length), counted; cleared when take is set.
    int count(Span s, bool take = false) {
        const int from = std::max(s.offset, 0), to = std::min(s.offset + std::max(s.length, 0), n_);
        int n = 0;
        for (int i = from; i < to;) {
            const int bit = i % 64, len = std::min(64 - bit, to - i);
            const uint64_t mask = (len == 64 ? ~uint64_t{0} : ((uint64_t{1} << len) - 1)) << bit;
            uint64_t& w = w_[static_cast<size_t>(i / 64)];
            n += std::popcount(w & mask);
            if (take) w &= ~mask;
            i += len;
        }
        return n;
    }
    int take(Span s) { return count(s, true); }
    void clear(int i) {
        if (i >= 0 && i < n_) w_[static_cast<size_t>(i / 64)] &= ~(uint64_t{1} << (i % 64));
    }
    void set(int i) {
        if (i < 0 || i >= n_) return;
        w_[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
        mark(i / 64);
    }
    // The first place from i on whose bit is set (clear), or the length.
    int next(int i, bool set) const {
        while (i < n_) {
            const int wi = i / 64;
            if (set && !marked(wi)) {
                const int w = nextWord(wi + 1);
                if (w >= kWords) return n_;
                i = w * 64;
                continue;
            }
            const uint64_t w = (set ? w_[static_cast<size_t>(wi)] : ~w_[static_cast<size_t>(wi)]) >> (i % 64);
            if (w != 0) return std::min(n_, i + std::countr_zero(w));
            i = (wi + 1) * 64;
        }
        return n_;
    }

private:
    static constexpr int kChunk = 4096, kBlock = 256;
    static constexpr int kWords = kImageBufSize / 64;

    // Sets the bits where a and b differ: blocks of kChunk, then of kBlock, that are the same in
    // both are passed over with one compare, and a differing block is read a word at a time. Kept out
    // of line: a fuzz build leaves its loops out of coverage tracing by the class's name (a
    // compare per word of the image tells the fuzzer nothing), which inlined into its caller
    // they would not be.
    [[gnu::noinline]] void build(const uint8_t* a, const uint8_t* b) {
        for (int c = 0; c < n_; c += kChunk) {
            const int chunk = std::min(kChunk, n_ - c);
            if (std::memcmp(a + c, b + c, static_cast<size_t>(chunk)) == 0) continue;
            for (int d = c; d < c + chunk; d += kBlock) {
                const int block = std::min(kBlock, c + chunk - d);
                if (std::memcmp(a + d, b + d, static_cast<size_t>(block)) != 0) words(a, b, d, block);
            }
        }
    }
    // The bits of a block of whole 64-byte words (the last may be short).
    void words(const uint8_t* a, const uint8_t* b, int from, int count) {
        for (int i = from; i < from + count; i += 64) {
            const int len = std::min(64, n_ - i);
            uint64_t bits = 0;
            for (int k = 0; k < len; k += 8) {
                uint64_t x = 0, y = 0;
                if (len - k >= 8) {
                    std::memcpy(&x, a + i + k, 8);
                    std::memcpy(&y, b + i + k, 8);
                } else {
                    std::memcpy(&x, a + i + k, static_cast<size_t>(len - k));
                    std::memcpy(&y, b + i + k, static_cast<size_t>(len - k));
                }
                bits |= NonZeroBytes(x ^ y) << k;
            }
            if (bits == 0) continue;
            w_[static_cast<size_t>(i / 64)] = bits;
            mark(i / 64);
        }
    }

    // Bit j set where byte j of x is not 0.
    static uint64_t NonZeroBytes(uint64_t x) {
        x |= x >> 4;
        x |= x >> 2;
        x |= x >> 1;
        return ((x & 0x0101010101010101) * 0x0102040810204080) >> 56;
    }
    void mark(int w) { marks_[static_cast<size_t>(w / 64)] |= uint64_t{1} << (w % 64); }
    bool marked(int w) const { return (marks_[static_cast<size_t>(w / 64)] >> (w % 64) & 1) != 0; }
    // The first marked word from w on, or kWords.
    int nextWord(int w) const {
        while (w < kWords) {
            const uint64_t m = marks_[static_cast<size_t>(w / 64)] >> (w % 64);
            if (m != 0) return w + std::countr_zero(m);
            w = (w / 64 + 1) * 64;
        }
        return kWords;
    }

    int n_;
    std::array<uint64_t, kWords> w_{};
    std::array<uint64_t, kWords / 64> marks_{};
};

// Gives every differing byte to the first thing that holds it: the checksum byte its own,
// then the fields, then the fonts, in the order listed; what is left becomes ranges of other bytes.
void Account(const Side& A, const Side& B, Comparison& c) {
    const int common = std::min(c.a.length, c.b.length);
    const uint8_t* pa = A.data();
    const uint8_t* pb = B.data();
    OpenBytes open(pa, pb, common);
    const long long differ = open.count();
    c.totals.bytes_differ = differ + c.beyond_bytes;
    // The same files: as long, no byte differs within the image's bytes or past them.
    c.same_bytes = A.file_size == B.file_size && A.length == B.length && differ == 0 && c.beyond_ranges == 0 &&
                   !c.beyond_in_part;
    // The checksum bytes that differ; the checksum byte tells them, and a field or font code
    // that differs in nothing else is not listed (it would tell the same byte a second time).
    std::vector<int> sums;
    if (c.checksum_differs)
        for (int at : {c.checksum_a.offset, c.checksum_b.offset})
            if (open.test(at)) sums.push_back(at);
    // True when the spans (of A, of B) hold a checksum byte and no other differing byte. Whether
    // they hold one is looked at first: most do not.
    struct Run {
        const Span* spans;
        size_t n;
    };
    auto onlySums = [&](Run a, Run b) {
        bool holds = false;
        for (int at : sums)
            for (const Run& r : {a, b})
                for (size_t i = 0; i < r.n; ++i)
                    holds = holds || (at >= r.spans[i].offset && at < r.spans[i].offset + r.spans[i].length);
        if (!holds) return false;
        for (int at : sums) open.clear(at);
        bool others = false;
        for (const Run& r : {a, b})
            for (size_t i = 0; i < r.n; ++i) others = others || open.count(r.spans[i]) > 0;
        for (int at : sums) open.set(at);
        return !others;
    };
    if (!sums.empty()) {
        std::erase_if(c.fields, [&](const FieldDifference& f) {
            return f.in_a && f.in_b && onlySums({f.at_a.data(), f.at_a.size()}, {f.at_b.data(), f.at_b.size()});
        });
        for (FontDifference& f : c.fonts)
            std::erase_if(f.codes, [&](int code) {
                const Span a{f.at_a + code * f.height, f.height}, b{f.at_b + code * f.height, f.height};
                return onlySums({&a, 1}, {&b, 1});
            });
        std::erase_if(c.fonts, [](const FontDifference& f) { return f.codes.empty(); });
    }
    if (c.checksum_differs) c.checksum_bytes = open.take({c.checksum_a.offset, 1}) + open.take({c.checksum_b.offset, 1});
    for (FieldDifference& f : c.fields) {
        for (const Span& s : f.at_a) f.bytes += open.take(s);
        for (const Span& s : f.at_b) f.bytes += open.take(s);
    }
    for (FontDifference& f : c.fonts)
        for (int code : f.codes)
            f.bytes += open.take({f.at_a + code * f.height, f.height}) + open.take({f.at_b + code * f.height, f.height});
    // What is left, range by range (counted first, to make room for them at once).
    size_t ranges = 0;
    for (int i = open.next(0, true); i < common; i = open.next(open.next(i, false), true)) ++ranges;
    c.other.reserve(ranges);
    for (int i = open.next(0, true); i < common; i = open.next(i, true)) {
        const int end = open.next(i, false);
        const size_t shown = static_cast<size_t>(std::min(end - i, OtherRange::kShown));
        c.other.push_back(OtherRange{{i, end - 1}, ShownBytes(pa + i, shown), ShownBytes(pb + i, shown)});
        i = end;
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
        auto at = [digits](long long o) { return HexText(static_cast<uint64_t>(o), digits); };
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
                                                         : "device id " + HexText(s->device_id, 4) +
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

// The values of folded fields (each member's value on one side) as their least and greatest:
// "200.00–200.15 MHz". Of values that read as the same number the first stands for the least
// and the last for the greatest.
void PutValueRange(std::string& t, const Comparison& c, const std::vector<size_t>& members, bool sideB) {
    auto value = [&](size_t m) -> const std::string& { return sideB ? c.fields[m].b : c.fields[m].a; };
    size_t lo = members[0], hi = members[0];
    double least = std::strtod(value(lo).c_str(), nullptr), greatest = least;
    for (size_t k = 1; k < members.size(); ++k) {
        const double x = std::strtod(value(members[k]).c_str(), nullptr);
        if (x < least) {
            least = x;
            lo = members[k];
        }
        if (!(x < greatest)) {
            greatest = x;
            hi = members[k];
        }
    }
    const std::string_view l = value(lo), h = value(hi);
    if (l == h) {
        t += l;
        return;
    }
    // A unit both share is said once.
    const size_t ul = l.rfind(' '), uh = h.rfind(' ');
    t += ul != std::string_view::npos && uh != std::string_view::npos && l.substr(ul) == h.substr(uh) ? l.substr(0, ul) : l;
    t += "–";
    t += h;
}

// "at 0x070C, 2 bytes", or where each image holds it; nothing when neither holds a span.
void PutWhere(std::string& t, const Span* a, size_t na, const Span* b, size_t nb) {
    if (na == 0 && nb == 0) return;
    if (nb == 0) {
        t += "at ";
        PutSpans(t, a, na);
    } else if (na == 0 || std::equal(a, a + na, b, b + nb)) {
        t += "at ";
        PutSpans(t, b, nb);
    } else {
        t += "A at ";
        PutSpans(t, a, na);
        t += "; B at ";
        PutSpans(t, b, nb);
    }
}

// A field's line, with its end, appended to t.
void AddFieldLine(std::string& t, std::string_view label, bool inA, bool inB, std::string_view a, std::string_view b,
                  const Span* atA, size_t nA, const Span* atB, size_t nB) {
    t += label;
    if (inA && inB) {
        t.append(": A ").append(a).append(", B ").append(b);
        if (nA > 0 || nB > 0) {
            t += " (";
            PutWhere(t, atA, nA, atB, nB);
            t += ')';
        }
        t += '\n';
        return;
    }
    t.append(": only in ").append(inA ? "A" : "B").append(" (").append(inA ? a : b);
    if (inA ? nA > 0 : nB > 0) {
        t += ", ";
        if (inA) PutWhere(t, atA, nA, nullptr, 0);
        else PutWhere(t, nullptr, 0, atB, nB);
    }
    t.append("); ").append(inA ? "B" : "A").append(" does not hold it\n");
}

// A line of the field list: a field, or the same field of several groups folded (members, in
// order, the first being field).
struct FieldLineOf {
    size_t field;
    std::vector<size_t> members;  // empty for a field on its own
};

// What a group's field is, without its group: "core_mhz" of "groups[3].core_mhz".
std::string_view GroupFieldWhat(const FieldDifference& f) {
    if (f.group_key) return f.group_key;
    const std::string_view k(f.key);
    return k.substr(k.find('.') + 1);
}

// The lines of the field list; all lists each field on its own line.
std::vector<FieldLineOf> FieldLines(const Comparison& c, bool all) {
    std::vector<FieldLineOf> lines;
    lines.reserve(c.fields.size());
    if (all) {
        for (size_t i = 0; i < c.fields.size(); ++i) lines.push_back({i, {}});
        return lines;
    }
    // A group's field by what it is and which images hold it; each group's field is looked up
    // once.
    struct Fold {
        std::string_view what;
        bool in_a, in_b;
        int count = 0;
        size_t line = SIZE_MAX;
    };
    std::vector<Fold> folds;
    std::vector<size_t> foldOf(c.fields.size(), SIZE_MAX);
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const FieldDifference& f = c.fields[i];
        if (f.group < 0) continue;
        const std::string_view w = GroupFieldWhat(f);  // the same text, mostly at the same place
        size_t k = 0;
        while (k < folds.size() &&
               !(folds[k].in_a == f.in_a && folds[k].in_b == f.in_b &&
                 (folds[k].what.data() == w.data() || (folds[k].what.size() == w.size() && folds[k].what == w))))
            ++k;
        if (k == folds.size()) folds.push_back(Fold{w, f.in_a, f.in_b});
        ++folds[k].count;
        foldOf[i] = k;
    }
    for (size_t i = 0; i < c.fields.size(); ++i) {
        if (foldOf[i] == SIZE_MAX || folds[foldOf[i]].count < 2) {
            lines.push_back({i, {}});
            continue;
        }
        Fold& x = folds[foldOf[i]];
        if (x.line == SIZE_MAX) {
            x.line = lines.size();
            lines.push_back({i, {}});
            lines.back().members.reserve(static_cast<size_t>(x.count));
        }
        lines[x.line].members.push_back(i);
    }
    return lines;
}

// A folded line's label: "groups 0–15 core clock" (a group's label is "group 3 core clock").
void PutFoldedLabel(std::string& t, const Comparison& c, const std::vector<size_t>& members) {
    const FieldDifference& first = c.fields[members[0]];
    t += "groups ";
    PutRuns(t, members.size(), [&](size_t k) { return c.fields[members[k]].group; }, false);
    t += ' ';
    const size_t own = std::string_view("group ").size() + std::to_string(first.group).size() + 1;
    t += std::string_view(first.label).substr(own);
}

// A folded line's places in each image: those of its members.
void FoldedSpans(const Comparison& c, const std::vector<size_t>& members, SpanBuffer& a, SpanBuffer& b) {
    for (size_t m : members) {
        a.add(c.fields[m].at_a.data(), c.fields[m].at_a.size());
        b.add(c.fields[m].at_b.data(), c.fields[m].at_b.size());
    }
}

// A folded line as ShownFields gives it.
ShownField Folded(const Comparison& c, const std::vector<size_t>& members) {
    const FieldDifference& first = c.fields[members[0]];
    ShownField s{"groups[*]." + std::string(GroupFieldWhat(first)), "", first.in_a, first.in_b, "", "", {}, {}, 0,
                 {}, members};
    for (size_t m : members) {
        const FieldDifference& f = c.fields[m];
        s.groups.push_back(f.group);
        s.at_a.insert(s.at_a.end(), f.at_a.begin(), f.at_a.end());
        s.at_b.insert(s.at_b.end(), f.at_b.begin(), f.at_b.end());
        s.bytes += f.bytes;
    }
    PutFoldedLabel(s.label, c, members);
    if (s.in_a) PutValueRange(s.a, c, members, false);
    if (s.in_b) PutValueRange(s.b, c, members, true);
    return s;
}

// "7 fields, 254 font codes, 3 other ranges, 9,880 bytes differ", appended to t.
void PutTotals(std::string& t, const Comparison& c) {
    const CompareTotals& n = c.totals;
    auto part = [&t](long long k, const char* one, const char* many) {
        if (k <= 0) return;
        PutCount(t, k, one, many);
        t += ", ";
    };
    part(n.fields, "field", "fields");
    part(n.font_codes, "font code", "font codes");
    part(n.other_ranges, "other range", "other ranges");
    part(n.past_ranges, "range past the first 65,536 bytes", "ranges past the first 65,536 bytes");
    PutGrouped(t, n.bytes_differ);
    t += n.bytes_differ == 1 ? " byte differs" : " bytes differ";
    if (c.beyond_in_part) t += " (past the first 65,536 bytes compared only in part)";
    if (n.only_in_a > 0) {
        t += "; ";
        PutCount(t, n.only_in_a, "byte", "bytes");
        t += " only in A";
    }
    if (n.only_in_b > 0) {
        t += "; ";
        PutCount(t, n.only_in_b, "byte", "bytes");
        t += " only in B";
    }
}

}  // namespace

std::string GroupedNumber(long long n) {
    std::string s;
    PutGrouped(s, n);
    return s;
}

std::string Count(long long n, const std::string& singular, const std::string& plural) {
    std::string s;
    PutCount(s, n, singular.c_str(), plural.c_str());
    return s;
}

std::string RangeText(const ByteRange& r) {
    std::string s;
    PutRange(s, r);
    return s;
}

std::string SpansText(std::span<const Span> spans) {
    std::string s;
    PutSpans(s, spans.data(), spans.size());
    return s;
}

std::string HexBytes(const ShownBytes& bytes, int total) {
    std::string s;
    PutHexBytes(s, bytes, total);
    return s;
}

std::string CodesText(const std::vector<int>& codes) {
    std::string s;
    PutCodes(s, codes);
    return s;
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
void CompareBeyond(const Side& sa, const Side& sb, Comparison& c) {
    const long long end = std::min(sa.file_size, sb.file_size);
    if (end <= kImageBufSize) return;
    std::string why;
    // A side is read from its file, or from the bytes it was given past the image.
    const int fa = sa.path.empty() ? -2 : OpenRegularForRead(sa.path, &why);
    const int fb = fa == -1 || sb.path.empty() ? -2 : OpenRegularForRead(sb.path, &why);
    auto read = [](const Side& s, int fd, uint8_t* to, size_t want, long long at) -> size_t {
        int error = 0;
        if (fd >= 0) return ReadFully(fd, to, want, &error, at);
        const long long from = at - kImageBufSize, held = static_cast<long long>(s.rest.size());
        const size_t n = from >= held ? 0 : static_cast<size_t>(std::min<long long>(held - from, static_cast<long long>(want)));
        if (n > 0) std::memcpy(to, s.rest.data() + from, n);
        return n;
    };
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
    while (fa != -1 && fb != -1 && at < end) {
        const size_t want = static_cast<size_t>(std::min<long long>(kBlock, end - at));
        const size_t ga = read(sa, fa, ba.data(), want, at), gb = read(sb, fb, bb.data(), want, at);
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
            const Side& shorter = got == ga ? sa : sb;
            why = shorter.name + (shorter.path.empty() ? " gives no bytes past" : " ended or could not be read at");
            why += " byte " + GroupedNumber(at + static_cast<long long>(got));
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

CompareInput::CompareInput() : side_(std::make_unique<Side>()) {}
CompareInput::CompareInput(Image& buffer) : CompareInput() { side_->image = &buffer; }
CompareInput::CompareInput(const CompareSource& s) : CompareInput() { prepare(s); }
CompareInput::CompareInput(CompareInput&&) noexcept = default;
CompareInput& CompareInput::operator=(CompareInput&&) noexcept = default;
CompareInput::~CompareInput() = default;

const CompareSide& CompareInput::side() const { return side_->out; }

void CompareInput::prepare(const CompareSource& s) {
    prepare(s.name, s.bytes.data(), s.bytes.size(), s.file_size, s.path);
}

void CompareInput::prepare(const std::string& name, const uint8_t* bytes, size_t size, long long fileSize,
                           const std::string& path) {
    if (!side_) side_ = std::make_unique<Side>();
    Side& side = *side_;
    side.name = name;
    side.path = path;
    side.file_size = fileSize;
    if (path.empty() && size > kImageBufSize) side.rest.assign(bytes + kImageBufSize, bytes + size);
    else side.rest.clear();
    if (!side.image) {
        side.own = std::make_unique<Image>();
        side.image = side.own.get();
    }
    // A fresh image (no members of the last decode), loaded as the open command loads a file.
    Image& img = *std::construct_at(side.image);
    ops::ImageLoad load = ops::LoadImageBytes(bytes, size, ops::ImageSource::File, img, std::move(side.d));
    side.supported = load.supported();
    side.signature = load.signature;
    side.out.reason = load.reason();
    side.d = std::move(load.decoded);
    side.ident = IdentSpans(img);  // as the decode read the strings
    // The comparison reads the bytes as the file has them; the decode's one write to the buffer
    // is area 1's size word, which it may enlarge.
    const size_t kept = std::min<size_t>(size, kImageBufSize);
    if (kept < static_cast<size_t>(kFirstTextSizeWord) + 2 || std::memcmp(img.buff.data(), bytes, kept) != 0)
        ops::PlaceImageBytes(img, bytes, size);
    img.bufsize = ImageLength(img);
    side.length = static_cast<int>(std::min<size_t>(size, kImageBufSize));
    side.font_block = font::FindFontBlock(img);
    side.alt_recognised = side.font_block >= 0 && font::AltTablesRecognised(img, side.font_block);
    side.alt[0] = side.alt[1] = CompareAltTable{};
    if (side.font_block >= 0) {
        side.alt[0] = ReadAltTable(side, side.font_block + kAltTable14, 14);
        if (side.alt[0].ended) side.alt[1] = ReadAltTable(side, side.alt[0].span.offset + side.alt[0].span.length, 16);
    }
    side.checksum = ChecksumByteOf(side);
    CompareSide& out = side.out;
    out.name = name;
    out.file_size = fileSize;
    out.length = side.length;
    out.image_length = side.length > kLengthByte ? img.bufsize : 0;  // 0: the file holds no length byte
    out.supported = side.supported;
    out.device_id = side.d.ident.fields.device_id;
    out.generation = side.supported ? side.d.ident.generation : 0;
    out.newer_layout = side.supported && side.d.ident.new_version == 1;
}

Comparison CompareImages(const CompareInput& a, const CompareInput& b) {
    const Side& A = *a.side_;
    const Side& B = *b.side_;
    Comparison c;
    c.a = A.out;
    c.b = B.out;
    AddNotes(c);

    Collector col(c);
    CompareHeader(A, B, c, col);
    CompareIdentification(A, B, col);
    ComparePci(A, B, col);
    if (A.supported && B.supported) {
        CompareBlock(A, B, col);
        CompareTables(A, B, col);
        CompareInfo(A, B, col);
    }
    CompareAltTables(A, B, col);
    CompareFonts(A, B, c);
    CompareChecksums(A, B, c);
    CompareBeyond(A, B, c);
    Account(A, B, c);
    return c;
}

Comparison CompareImages(const CompareSource& sa, const CompareSource& sb) {
    return CompareImages(CompareInput(sa), CompareInput(sb));
}

std::vector<ShownField> ShownFields(const Comparison& c, bool all) {
    std::vector<ShownField> out;
    for (const FieldLineOf& line : FieldLines(c, all)) {
        if (!line.members.empty()) {
            out.push_back(Folded(c, line.members));
            continue;
        }
        const FieldDifference& f = c.fields[line.field];
        out.push_back({f.key, f.label, f.in_a, f.in_b, f.a, f.b, {f.at_a.begin(), f.at_a.end()}, {f.at_b.begin(), f.at_b.end()}, f.bytes, {}, {line.field}});
    }
    return out;
}

std::string TotalsText(const Comparison& c) {
    std::string s;
    PutTotals(s, c);
    return s;
}

std::string ComparisonText(const Comparison& c, bool all) {
    std::string t;
    // Room for the lines of two unlike images at once.
    t.reserve(256 + 96 * (c.notes.size() + c.fields.size() + c.fonts.size() +
                          std::min(c.other.size(), all ? c.other.size() : kOtherRangesShown)));
    for (const CompareSide* s : {&c.a, &c.b}) {
        t += s == &c.a ? "A: " : "B: ";
        t += s->name;
        t += " (";
        if (s->supported) t.append(GenerationName(s->generation)).append(", ").append(s->newer_layout ? "newer" : "older").append(" layout, ");
        else t += "not supported, ";
        PutCount(t, s->length, "byte", "bytes");
        t += ")\n";
    }
    if (c.same_bytes) {
        t += "The two files are the same, byte for byte.\n";
        return t;
    }
    for (const std::string& n : c.notes) t.append(n).append("\n");
    std::string label, a, b;  // a folded line's, made in place for each
    for (const FieldLineOf& line : FieldLines(c, all)) {
        if (!line.members.empty()) {
            const FieldDifference& first = c.fields[line.members[0]];
            label.clear();
            a.clear();
            b.clear();
            PutFoldedLabel(label, c, line.members);
            if (first.in_a) PutValueRange(a, c, line.members, false);
            if (first.in_b) PutValueRange(b, c, line.members, true);
            SpanBuffer atA, atB;
            FoldedSpans(c, line.members, atA, atB);
            AddFieldLine(t, label, first.in_a, first.in_b, a, b, atA.data(), atA.size(), atB.data(), atB.size());
            continue;
        }
        const FieldDifference& f = c.fields[line.field];
        AddFieldLine(t, f.label, f.in_a, f.in_b, f.a, f.b, f.at_a.data(), f.at_a.size(), f.at_b.data(), f.at_b.size());
    }
    if ((c.font_block_a >= 0) != (c.font_block_b >= 0)) {
        const bool inA = c.font_block_a >= 0;
        t.append("text-mode fonts: only in ").append(inA ? "A" : "B").append(" (at ");
        PutOffset(t, inA ? c.font_block_a : c.font_block_b);
        t.append("); none found in ").append(inA ? "B" : "A").append("\n");
    }
    for (const FontDifference& f : c.fonts) {
        t += std::to_string(f.height);
        t += "-row font: codes ";
        PutCodes(t, f.codes);
        if (f.at_a == f.at_b) {
            t += " (font at ";
            PutOffset(t, f.at_a);
        } else {
            t += " (A's font at ";
            PutOffset(t, f.at_a);
            t += ", B's at ";
            PutOffset(t, f.at_b);
        }
        t += ", ";
        PutCount(t, f.height, "byte", "bytes");
        t += " a code)\n";
    }
    if (c.checksum_differs) {
        auto sum = [&t](const ChecksumByte& s) {
            if (s.offset < 0) {
                t += "none";
                return;
            }
            PutHex(t, s.value, 2);
            t += " at ";
            PutOffset(t, s.offset);
            t += s.right ? " (right)" : " (wrong)";
        };
        t += "checksum byte: A ";
        sum(c.checksum_a);
        t += ", B ";
        sum(c.checksum_b);
        t += '\n';
    }
    const size_t shown = all ? c.other.size() : std::min(c.other.size(), kOtherRangesShown);
    for (size_t i = 0; i < shown; ++i) {
        const OtherRange& r = c.other[i];
        t += "other bytes: ";
        PutRange(t, r);
        t += ": A ";
        PutHexBytes(t, r.a, r.bytes());
        t += ", B ";
        PutHexBytes(t, r.b, r.bytes());
        t += '\n';
    }
    if (shown < c.other.size()) {
        long long rest = 0;
        for (size_t i = shown; i < c.other.size(); ++i) rest += c.other[i].bytes();
        const long long n = static_cast<long long>(c.other.size() - shown);
        t += "… and ";
        PutGrouped(t, n);
        t += n == 1 ? " more range" : " more ranges";
        t += " of other bytes (";
        PutCount(t, rest, "byte", "bytes");
        t += ") left out; tarnell-cli diff --all lists them\n";
    }
    if (c.notes.empty() && c.fields.empty() && c.fonts.empty() && !c.checksum_differs && c.other.empty())
        t += "The images hold the same bytes; the files differ beyond them.\n";
    PutTotals(t, c);
    t += '\n';
    return t;
}

}  // namespace tarnell
