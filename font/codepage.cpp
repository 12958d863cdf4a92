/*
 * Turns code page bytes into Unicode characters and back. The carried tables become CodePageChars
 * on first request and stay in one static store beside their search indexes; once flags guard both
 * steps, so several threads may ask at the same time. Decoding reads the character array directly.
 * Encoding goes through TextCodeIn, which uses the index when it is handed a stored page and walks
 * the array when the page is a copy or was built elsewhere. A stored page must be filled through
 * CodePageCharacters before its index is asked for.
 */
#include "font/codepage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "base/utf8.h"
#include "image/cp437.h"

namespace tarnell::font {

namespace {

struct Named {
    int code_page;
    const char* name;
};

// DOS code pages by number, as DOS and its code page files name them.
constexpr Named kNames[] = {
    {437, "United States"},
    {667, "Polish (Mazovia)"},
    {737, "Greek II"},
    {775, "Baltic Rim"},
    {808, "Cyrillic Russian with Euro"},
    {819, "ISO 8859-1 Latin 1"},
    {850, "Multilingual Latin I"},
    {851, "Greek"},
    {852, "Latin II"},
    {853, "Latin III"},
    {855, "Cyrillic I"},
    {857, "Turkish"},
    {858, "Multilingual Latin I with Euro"},
    {859, "Latin 9"},
    {860, "Portuguese"},
    {861, "Icelandic"},
    {862, "Hebrew"},
    {863, "Canadian French"},
    {864, "Arabic"},
    {865, "Nordic"},
    {866, "Cyrillic Russian"},
    {867, "Czech (Kamenicky)"},
    {869, "Modern Greek"},
    {872, "Cyrillic I with Euro"},
    {878, "KOI8-R Cyrillic"},
    {912, "ISO 8859-2 Latin 2"},
    {913, "ISO 8859-3 Latin 3"},
    {914, "ISO 8859-4 Latin 4"},
    {915, "ISO 8859-5 Cyrillic"},
    {920, "ISO 8859-9 Latin 5"},
    {923, "ISO 8859-15 Latin 9"},
    {1116, "Estonian"},
    {1117, "Latvian"},
    {1118, "Lithuanian"},
    {1119, "Cyrillic Russian and Lithuanian"},
    {1125, "Cyrillic Ukrainian"},
    {1131, "Cyrillic Belarusian"},
    {1250, "Windows Central European"},
    {1251, "Windows Cyrillic"},
    {1252, "Windows Western"},
    {1253, "Windows Greek"},
    {1254, "Windows Turkish"},
    {1257, "Windows Baltic"},
    {1275, "Macintosh Roman"},
    {1280, "Macintosh Greek"},
    {1281, "Macintosh Turkish"},
    {1282, "Macintosh Central European"},
    {1283, "Macintosh Cyrillic"},
    {1284, "Macintosh Croatian"},
    {1285, "Macintosh Romanian"},
    {1286, "Macintosh Icelandic"},
};

// The order counts: ConsoleCodePages keeps it, and pages of equal coverage are listed by it.
constexpr int kConsolePages[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861,
                                      862, 863, 864, 865, 866, 869, 1125};

}  // namespace

namespace {

struct Table {
    int code_page;
    uint16_t ch[256];
};

constexpr Table kTables[] = {
#include "font/codepage_tables.inc"
};

// Marks a code without a character. U+FFFF is a Unicode noncharacter, so it cannot be mistaken for
// a real entry.
constexpr uint16_t kNoChar = 0xFFFF;

void MakeCharacters(const Table& t, CodePageChars* out) {
    *out = CodePageChars{};
    out->code_page = t.code_page;
    for (int code = 0; code < 256; ++code) {
        // Code 0 falls to the second branch and may be marked as defined; TextChar and TextCodeIn
        // treat it as the end of the text all the same.
        if ((code >= 0x01 && code <= 0x1F) || code == 0x7F) {
            out->ch[code] = Cp437ToUnicode(static_cast<uint8_t>(code));
            out->has[code] = true;
        } else if (t.ch[code] != kNoChar && !(t.ch[code] >= 0x80 && t.ch[code] <= 0x9F)) {
            out->ch[code] = t.ch[code];
            out->has[code] = true;
        }
    }
}

constexpr size_t kCount = std::size(kTables);

// Each carried code page's characters, made the first time they are asked for, and kept; and
// its index, made the first time it is asked for.
struct KeptPages {
    std::array<CodePageChars, kCount> chars;
    std::array<std::once_flag, kCount> made;
    std::array<std::unique_ptr<CodeIndex>, kCount> index;
    std::array<std::once_flag, kCount> indexed;
};

// The store is built at the first call and never moves, so pointers to its pages and indexes stay
// valid while the program runs.
KeptPages& Kept() {
    static KeptPages kept;
    return kept;
}

}  // namespace

CodeIndex::CodeIndex(const CodePageChars& cp) {
    for (int c = 0; c < 256; ++c)
        if (cp.has[c]) sorted_[n_++] = {cp.ch[c], static_cast<uint8_t>(c)};
    // Pairs compare by character and then by code, so codes that share a character end up side by
    // side, lowest first, as forEachCode needs them.
    std::sort(sorted_.begin(), sorted_.begin() + n_);
    // Walking down, each character's table entry ends at its lowest place.
    for (int i = n_ - 1; i >= 0; --i) {
        const char32_t ch = sorted_[static_cast<size_t>(i)].first;
        if (ch > 0xFFFF) continue;
        uint16_t& b = block_[ch >> 8];
        // Table numbers are stored plus one so that 0 can mean no table. If U+25A0 is the first
        // character walked, block_[0x25] becomes 1 and its place goes into blocks_[0][0xA0].
        if (b == 0) {
            blocks_.emplace_back();
            blocks_.back().fill(kNone);
            b = static_cast<uint16_t>(blocks_.size());
        }
        blocks_[b - 1u][ch & 0xFF] = static_cast<uint16_t>(i);
    }
}

const CodeIndex* KeptCodeIndex(const CodePageChars& cp) {
    KeptPages& k = Kept();
    const std::less<const CodePageChars*> before;
    // std::less orders pointers even when they belong to different objects, which a plain < does
    // not promise. A copy of a kept page lies outside the array and gets null, whatever it holds.
    if (before(&cp, k.chars.data()) || !before(&cp, k.chars.data() + kCount)) return nullptr;
    const size_t i = static_cast<size_t>(&cp - k.chars.data());
    // The build never runs a second time, so an index made from a page still empty would stay
    // empty.
    std::call_once(k.indexed[i], [&k, i] { k.index[i] = std::make_unique<CodeIndex>(k.chars[i]); });
    return k.index[i].get();
}

const CodePageChars* CodePageCharacters(int codePage) {
    KeptPages& k = Kept();
    for (size_t i = 0; i < kCount; ++i) {
        if (kTables[i].code_page != codePage) continue;
        // A thread that arrives while another fills the page waits here, so nobody receives a
        // half-made page.
        std::call_once(k.made[i], [&k, i] { MakeCharacters(kTables[i], &k.chars[i]); });
        return &k.chars[i];
    }
    return nullptr;
}

const std::vector<int>& KnownCodePages() {
    static const std::vector<int> pages = [] {
        std::vector<int> v;
        for (const Table& t : kTables) v.push_back(t.code_page);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return pages;
}

char32_t TextChar(const CodePageChars& cp, uint8_t code) {
    if (code == 0) return 0;
    // An undefined code 0xA5 becomes U+E0A5, which TextCodeIn turns back into 0xA5.
    return cp.has[code] ? cp.ch[code] : kPlaceholderBase + code;
}

namespace {

// TextCode's own and graphic codes found by walking the table (for a table not kept), or -1.
int TextCodeByWalk(const CodePageChars& cp, char32_t c) {
    for (int code = 0x20; code < 0x100; ++code)
        if (code != 0x7F && cp.has[code] && cp.ch[code] == c) return code;
    // Runs through 0x01..0x1F, jumps to 0x7F and ends at 0x80. has needs no test: an entry left
    // unset is 0, and the caller has already turned away c = 0.
    for (int code = 0x01; code < 0x80; code = code == 0x1F ? 0x7F : code + 1)
        if (cp.ch[code] == c) return code;
    return -1;
}

// TextCode with the code page's index (null for a table not kept).
int TextCodeIn(const CodePageChars& cp, const CodeIndex* index, char32_t c) {
    if (c == 0) return -1;
    if (index) {
        // The order of the walk: the lowest own code, then the lowest graphic code.
        int own = -1, graphic = -1;
        // Codes arrive lowest first, so the first of each kind is kept. In 850 the section sign
        // stands at 0x15 as a graphic and at 0xF5 as the page's own character; the answer is 0xF5.
        index->forEachCode(c, [&own, &graphic](uint8_t code) {
            if (code >= 0x20 && code != 0x7F) {
                if (own < 0) own = code;
            } else if (code != 0 && graphic < 0) {
                graphic = code;
            }
        });
        if (own >= 0) return own;
        if (graphic >= 0) return graphic;
    } else if (const int code = TextCodeByWalk(cp, c); code >= 0) {
        return code;
    }
    // A placeholder counts only while its code is undefined. Were U+E0A5 accepted where 0xA5 has a
    // character, two characters would encode to one code and the text would not come back
    // unchanged.
    if (c > kPlaceholderBase && c <= kPlaceholderBase + 0xFF && !cp.has[c - kPlaceholderBase])
        return static_cast<int>(c - kPlaceholderBase);
    return -1;
}

}  // namespace

int TextCode(const CodePageChars& cp, char32_t c) { return TextCodeIn(cp, KeptCodeIndex(cp), c); }

std::string TextToUtf8(const CodePageChars& cp, const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        if (b == 0) break;
        out += Utf8Of(TextChar(cp, b));
    }
    return out;
}

std::string CodePointName(char32_t c) { return "U+" + HexDigits(c, 4); }

EncodedLine EncodeUtf8Line(const CodePageChars& cp, const std::string& utf8) {
    EncodedLine r;
    // Fetched once for the whole line instead of once per character as TextCode does.
    const CodeIndex* index = KeptCodeIndex(cp);
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        ++column;
        int len = 0;
        const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
        const char32_t c = DecodeUtf8(p + i, p + utf8.size(), &len);
        // At least one byte is used up each time, so malformed text cannot stall the loop. An a, a
        // stray 0xFF and a b give the bytes ab with column 2.
        i += len > 0 ? static_cast<size_t>(len) : 1;  // a byte that is no character: one refused column
        const int code = len > 0 ? TextCodeIn(cp, index, c) : -1;
        if (code < 0) {
            if (r.column == 0) {
                r.column = column;
                r.refused = c;
            }
            continue;
        }
        r.bytes += static_cast<char>(code);
    }
    return r;
}

const std::vector<int>& ConsoleCodePages() {
    static const std::vector<int> pages = [] {
        std::vector<int> v;
        for (int cp : kConsolePages)
            if (CodePageCharacters(cp)) v.push_back(cp);
        return v;
    }();
    return pages;
}

// The names are a list apart from the character tables, so a name does not show that
// CodePageCharacters has the page.
const char* CodePageName(int codePage) {
    for (const Named& n : kNames)
        if (n.code_page == codePage) return n.name;
    return nullptr;
}

std::string CodePageLabel(int codePage) {
    const char* name = CodePageName(codePage);
    return name ? std::to_string(codePage) + " \u2014 " + name : std::to_string(codePage);
}

}  // namespace tarnell::font
