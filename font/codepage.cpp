#include "font/codepage.h"

#include <algorithm>
#include <cstdio>
#include <map>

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

constexpr int kConsolePages[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861,
                                      862, 863, 864, 865, 866, 869, 1125};

}  // namespace

std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

namespace {

struct Table {
    int code_page;
    uint16_t ch[256];
};

constexpr Table kTables[] = {
#include "font/codepage_tables.inc"
};

constexpr uint16_t kNoChar = 0xFFFF;

void MakeCharacters(const Table& t, CodePageChars* out) {
    *out = CodePageChars{};
    out->code_page = t.code_page;
    for (int code = 0; code < 256; ++code) {
        if ((code >= 0x01 && code <= 0x1F) || code == 0x7F) {
            out->ch[code] = Cp437ToUnicode(static_cast<uint8_t>(code));
            out->has[code] = true;
        } else if (t.ch[code] != kNoChar && !(t.ch[code] >= 0x80 && t.ch[code] <= 0x9F)) {
            out->ch[code] = t.ch[code];
            out->has[code] = true;
        }
    }
}

}  // namespace

const CodePageChars* CodePageCharacters(int codePage) {
    static const std::map<int, CodePageChars> kept = [] {
        std::map<int, CodePageChars> m;
        for (const Table& t : kTables) MakeCharacters(t, &m[t.code_page]);
        return m;
    }();
    auto it = kept.find(codePage);
    return it == kept.end() ? nullptr : &it->second;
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
    return cp.has[code] ? cp.ch[code] : kPlaceholderBase + code;
}

int TextCode(const CodePageChars& cp, char32_t c) {
    if (c == 0) return -1;
    for (int code = 0x20; code < 0x100; ++code)
        if (code != 0x7F && cp.has[code] && cp.ch[code] == c) return code;
    for (int code = 0x01; code < 0x80; code = code == 0x1F ? 0x7F : code + 1)
        if (cp.ch[code] == c) return code;
    if (c > kPlaceholderBase && c <= kPlaceholderBase + 0xFF && !cp.has[c - kPlaceholderBase])
        return static_cast<int>(c - kPlaceholderBase);
    return -1;
}

std::string TextToUtf8(const CodePageChars& cp, const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        if (b == 0) break;
        out += Utf8Of(TextChar(cp, b));
    }
    return out;
}

bool NextUtf8(const std::string& text, size_t* i, char32_t* c) {
    const unsigned char b = static_cast<unsigned char>(text[*i]);
    int extra = 0;
    char32_t v = 0, least = 0;
    if (b < 0x80) v = b;
    else if ((b & 0xE0) == 0xC0) v = b & 0x1F, extra = 1, least = 0x80;
    else if ((b & 0xF0) == 0xE0) v = b & 0x0F, extra = 2, least = 0x800;
    else if ((b & 0xF8) == 0xF0) v = b & 0x07, extra = 3, least = 0x10000;
    else extra = -1;
    bool ok = extra >= 0 && *i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const unsigned char n = static_cast<unsigned char>(text[*i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) ok = false;
        else v = (v << 6) | (n & 0x3F);
    }
    ok = ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
    *i += ok ? static_cast<size_t>(extra) + 1 : 1;
    *c = ok ? v : 0;
    return ok;
}

std::string CodePointName(char32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
    return b;
}

EncodedLine EncodeUtf8Line(const CodePageChars& cp, const std::string& utf8) {
    EncodedLine r;
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        ++column;
        const bool ok = NextUtf8(utf8, &i, &c);
        const int code = ok ? TextCode(cp, c) : -1;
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
