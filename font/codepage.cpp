#include "font/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>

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

constexpr int kConsoleCandidates[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861,
                                      862, 863, 864, 865, 866, 869, 1125};

}  // namespace

bool ConvertCodePage(int codePage, CodePageChars* out) {
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    *out = CodePageChars{};
    out->code_page = codePage;
    for (int code = 0; code < 256; ++code) {
        if ((code >= 0x01 && code <= 0x1F) || code == 0x7F) {
            out->ch[code] = Cp437ToUnicode(static_cast<uint8_t>(code));
            out->has[code] = true;
            continue;
        }
        char in = static_cast<char>(code);
        unsigned char u[16] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(u);
        size_t il = 1, ol = sizeof u;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // One code gives exactly one character, or none.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && sizeof u - ol == 4) {
            out->ch[code] = static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
            out->has[code] = true;
        }
    }
    iconv_close(cd);
    return true;
}

const CodePageChars* CodePageCharacters(int codePage) {
    static std::map<int, std::unique_ptr<CodePageChars>> kept;
    auto it = kept.find(codePage);
    if (it == kept.end()) {
        auto c = std::make_unique<CodePageChars>();
        if (!ConvertCodePage(codePage, c.get())) c.reset();
        it = kept.emplace(codePage, std::move(c)).first;
    }
    return it->second.get();
}

const std::vector<int>& ConsoleCodePages() {
    static const std::vector<int> pages = [] {
        std::vector<int> v;
        for (int cp : kConsoleCandidates)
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
