// The code pages the sign-on text is written in: the tables the program carries against the
// system's iconv, every byte's way to its character and back, and typed text to bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "font/codepage.h"
#include "font/codepage_sources.h"
#include "image/cp437.h"

using namespace tarnell::font;

namespace {

// What iconv makes of one code: its one character, or nothing.
bool IconvChar(const char* name, int code, char32_t* out) {
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv does not know ") + name);
    char in = static_cast<char>(code);
    unsigned char u[16] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(u);
    size_t il = 1, ol = sizeof u;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && sizeof u - ol == 4;
    iconv_close(cd);
    *out = ok ? static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24)) : 0;
    return ok;
}

// UTF-8 text as iconv encodes it in a code page; empty when iconv refuses it.
std::string IconvEncode(const char* name, const std::string& text) {
    iconv_t cd = iconv_open(name, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv does not know ") + name);
    std::string in = text, out(text.size() * 4 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
    iconv_close(cd);
    return ok ? out.substr(0, out.size() - ol) : std::string();
}

const char* IconvName(int codePage) {
    for (const CodePageSource& s : kCodePageSources)
        if (s.code_page == codePage) return s.iconv_name;
    throw std::runtime_error("no source for code page " + std::to_string(codePage));
}

std::string AllCodes() {
    std::string s;
    for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST(TextCodePages, CarriedTablesAreWhatIconvGives) {
    ASSERT_EQ(KnownCodePages().size(), std::size(kCodePageSources));
    for (const CodePageSource& s : kCodePageSources) {
        SCOPED_TRACE(s.code_page);
        const CodePageChars* cp = CodePageCharacters(s.code_page);
        ASSERT_NE(cp, nullptr);
        for (int code = 0; code < 256; ++code) {
            if ((code >= 0x01 && code <= 0x1F) || code == 0x7F) {
                EXPECT_EQ(cp->ch[code], tarnell::Cp437ToUnicode(static_cast<uint8_t>(code))) << code;
                continue;
            }
            char32_t c = 0;
            const bool iconvHas = IconvChar(s.iconv_name, code, &c);
            const bool shows = iconvHas && !(c >= 0x80 && c <= 0x9F);  // a C1 control shows nothing
            EXPECT_EQ(cp->has[code], shows) << code;
            if (shows) EXPECT_EQ(cp->ch[code], c) << code;
        }
    }
    EXPECT_EQ(CodePageCharacters(808), nullptr);  // no table: not offered
}

// Every byte's character goes back to the byte, except where a code page holds a low code's
// graphic character a second time as its own (850's pilcrow at 0x14 and 0xF4): the text
// then takes the code page's own code, and the text boxes keep the low code themselves.
TEST(TextCodePages, EveryByteComesBackAsItself) {
    const std::string all = AllCodes();
    int shared = 0;
    for (int n : KnownCodePages()) {
        SCOPED_TRACE(n);
        const CodePageChars& cp = *CodePageCharacters(n);
        std::string want = all;
        for (int b = 1; b < 256; ++b) {
            const char32_t c = TextChar(cp, static_cast<uint8_t>(b));
            const int back = TextCode(cp, c);
            if (back == b) continue;
            EXPECT_TRUE(b < 0x20 || b == 0x7F) << b;
            EXPECT_GE(back, 0x80) << b;
            EXPECT_EQ(TextChar(cp, static_cast<uint8_t>(back)), c) << b;
            want[static_cast<size_t>(b - 1)] = static_cast<char>(back);
            ++shared;
        }
        const EncodedLine again = EncodeUtf8Line(cp, TextToUtf8(cp, all));
        EXPECT_EQ(again.column, 0);
        EXPECT_EQ(again.bytes, want);
    }
    EXPECT_GT(shared, 0);
    for (int n : {437, 866, 737}) {  // none of these holds a low code's graphic twice (869 holds the section sign)
        const CodePageChars& cp = *CodePageCharacters(n);
        EXPECT_EQ(EncodeUtf8Line(cp, TextToUtf8(cp, all)).bytes, all) << n;
    }
}

// Typing a line in a code page's script gives the bytes iconv gives for it; the graphic
// characters of the low codes and the code page's own characters do not get in each
// other's way (850 holds the pilcrow at 0x14 and at 0xF4: typed, it is 0xF4).
TEST(TextCodePages, TypedScriptIsEncodedAsIconvEncodesIt) {
    struct Case {
        int code_page;
        const char* text;
    };
    const Case cases[] = {
        {437, "Caf\u00E9 \u00F1 \u2591\u2592\u2593 \u03B1\u00DF"},
        {850, "\u00C7a \u00E0 \u00B6 \u00A7 \u00FF \u00D5"},
        {852, "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
        {866, "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! \u0401\u0451"},
        {737, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"},
        {857, "G\u00FCnayd\u0131n \u0130stanbul \u015F\u011F"},
        {869, "\u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5 \u039A\u03CC\u03C3\u03BC\u03B5"},
        {855, "\u0417\u0434\u0440\u0430\u0432\u043E \u0452\u045B"},
        {1125, "\u0490\u0491 \u0404\u0454 \u0406\u0456"},
        {862, "\u05E9\u05DC\u05D5\u05DD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_page);
        const std::string want = IconvEncode(IconvName(c.code_page), c.text);
        ASSERT_FALSE(want.empty());
        const EncodedLine got = EncodeUtf8Line(*CodePageCharacters(c.code_page), c.text);
        EXPECT_EQ(got.column, 0);
        EXPECT_EQ(got.bytes, want);
        EXPECT_EQ(TextToUtf8(*CodePageCharacters(c.code_page), got.bytes), c.text);
    }
}

TEST(TextCodePages, UndefinedCodesArePlaceholdersThatGoBack) {
    struct Case {
        int code_page;
        uint8_t code;
    };
    for (const Case c : {Case{857, 0xD5}, Case{857, 0xE7}, Case{869, 0x80}, Case{864, 0xFF}, Case{1252, 0x81}}) {
        SCOPED_TRACE(c.code_page);
        const CodePageChars& cp = *CodePageCharacters(c.code_page);
        EXPECT_FALSE(cp.has[c.code]);
        EXPECT_EQ(TextChar(cp, c.code), kPlaceholderBase + c.code);
        EXPECT_EQ(TextCode(cp, kPlaceholderBase + c.code), c.code);
    }
    // A placeholder stands only for a code its code page leaves undefined.
    EXPECT_EQ(TextCode(*CodePageCharacters(437), kPlaceholderBase + 0x41), -1);
    EXPECT_EQ(TextCode(*CodePageCharacters(866), kPlaceholderBase + 0xFF), -1);  // 866's 0xFF is a no-break space
    EXPECT_EQ(TextChar(*CodePageCharacters(866), 0xFF), U'\u00A0');
    // ISO 8859-1's C1 codes show nothing: placeholders too.
    EXPECT_EQ(TextChar(*CodePageCharacters(819), 0x85), kPlaceholderBase + 0x85);
}

TEST(TextCodePages, RefusalsNameTheColumnAndTheCharacter) {
    const CodePageChars& cp866 = *CodePageCharacters(866);
    EncodedLine r = EncodeUtf8Line(cp866, "\u041F\u0440\u0438\u20AC\u0432\u20AC");
    EXPECT_EQ(r.column, 4);
    EXPECT_EQ(r.refused, U'\u20AC');
    EXPECT_EQ(r.bytes, "\x8F\xE0\xA8\xA2");  // the others are kept
    r = EncodeUtf8Line(cp866, "ab\tc");
    EXPECT_EQ(r.column, 3);  // a tab is not a character of the text
    EXPECT_EQ(r.refused, U'\t');
    // Bytes that are not UTF-8: an overlong form, a surrogate, a cut sequence.
    for (const std::string bad : {std::string("a\xC0\x81"), std::string("a\xED\xA0\x80"), std::string("a\xD0")}) {
        r = EncodeUtf8Line(cp866, bad);
        EXPECT_EQ(r.column, 2);
        EXPECT_EQ(r.refused, 0u);
    }
    EXPECT_EQ(CodePointName(U'\u20AC'), "U+20AC");
}

TEST(TextCodePages, TheGraphicsOfTheLowCodesAreTheSameInEveryCodePage) {
    for (int n : KnownCodePages()) {
        const CodePageChars& cp = *CodePageCharacters(n);
        EXPECT_EQ(TextChar(cp, 0x01), U'\u263A') << n;
        EXPECT_EQ(TextChar(cp, 0x0D), U'\u266A') << n;
        EXPECT_EQ(TextChar(cp, 0x7F), U'\u2302') << n;
        EXPECT_EQ(TextCode(cp, U'\u263A'), 0x01) << n;
    }
}

TEST(TextCodePages, TheKeptIndexFindsWhatAWalkOfTheTableFinds) {
    // Every character of every carried code page, the placeholders, characters no code page has
    // and one beyond the Basic Multilingual Plane: the code a kept code page gives (through its
    // index) is the one a copy of its table gives (not kept: walked code by code).
    std::vector<char32_t> chars = {0x0000, 0x0009, 0x00A0, 0x20AC, 0xE000, 0xE0FF, 0xE100, 0xFFFD, 0x1F600};
    for (int page : KnownCodePages())
        for (int code = 1; code < 256; ++code) chars.push_back(TextChar(*CodePageCharacters(page), static_cast<uint8_t>(code)));
    for (int page : KnownCodePages()) {
        SCOPED_TRACE(page);
        const CodePageChars& kept = *CodePageCharacters(page);
        ASSERT_NE(KeptCodeIndex(kept), nullptr);
        const CodePageChars copy = kept;
        ASSERT_EQ(KeptCodeIndex(copy), nullptr);
        for (char32_t c : chars) ASSERT_EQ(TextCode(kept, c), TextCode(copy, c)) << std::hex << static_cast<uint32_t>(c);
        // A whole line, refused at the same column either way.
        const std::string line = "A\u00e9\u2591\u20ac\u263a\u0416z";
        const EncodedLine a = EncodeUtf8Line(kept, line), b = EncodeUtf8Line(copy, line);
        EXPECT_EQ(a.bytes, b.bytes);
        EXPECT_EQ(a.column, b.column);
    }
}
