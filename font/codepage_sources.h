// The code pages whose characters the program carries (font/codepage_tables.inc), and the
// iconv name each table was converted from by tools/make_codepage_tables.cpp.
#pragma once

namespace tarnell::font {

struct CodePageSource {
    int code_page;
    const char* iconv_name;
};

inline constexpr CodePageSource kCodePageSources[] = {
    // The DOS code pages a console font can be mapped to.
    {437, "CP437"}, {737, "CP737"}, {775, "CP775"}, {850, "CP850"}, {852, "CP852"}, {855, "CP855"},
    {857, "CP857"}, {858, "CP858"}, {860, "CP860"}, {861, "CP861"}, {862, "CP862"}, {863, "CP863"},
    {864, "CP864"}, {865, "CP865"}, {866, "CP866"}, {869, "CP869"}, {1125, "CP1125"},
    // Further code pages that code page files carry fonts for.
    {819, "ISO-8859-1"}, {851, "CP851"}, {878, "KOI8-R"}, {912, "ISO-8859-2"}, {913, "ISO-8859-3"},
    {914, "ISO-8859-4"}, {915, "ISO-8859-5"}, {920, "ISO-8859-9"}, {923, "ISO-8859-15"},
    {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"},
    {1257, "CP1257"}, {1275, "MACINTOSH"}, {1282, "MAC-CENTRALEUROPE"}, {1283, "MAC-CYRILLIC"},
};

}  // namespace tarnell::font
