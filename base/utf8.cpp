/*
 * Converts code points to UTF-8 bytes and back. Encoding ends in WriteUtf8, which AppendUtf8 runs
 * on a local buffer and Utf8Of reaches through AppendUtf8. ValidUtf8 walks its input with
 * DecodeUtf8 and relies on the length alone, because a NUL byte also decodes to 0.
 */
#include "base/utf8.h"

namespace tarnell {

// The lead byte's high bits give the sequence length, and each later byte carries six bits: U+20AC
// becomes E2 82 AC.
char* WriteUtf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

void AppendUtf8(std::string* s, char32_t c) {
    char b[4];
    s->append(b, static_cast<size_t>(WriteUtf8(b, c) - b));
}

std::string Utf8Of(char32_t c) {
    std::string s;
    AppendUtf8(&s, c);
    return s;
}

char32_t DecodeUtf8(const uint8_t* p, const uint8_t* end, int* len) {
    *len = 0;
    const uint8_t b = *p;
    int n;
    char32_t c;
    if (b < 0x80) {
        *len = 1;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to p[n - 1].
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach,
    // so it is refused as overlong.
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *len = n;
    return c;
}

std::string ValidUtf8(const std::string& s, bool* wasUtf8) {
    std::string out;
    bool clean = true;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* end = p + s.size();
    while (p < end) {
        int len = 0;
        DecodeUtf8(p, end, &len);
        if (len == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            clean = false;
            // Skips one byte only, so a good character right behind a bad byte survives: E2 41
            // gives U+FFFD, then "A".
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
            p += len;
        }
    }
    if (wasUtf8) *wasUtf8 = clean;
    return out;
}

}  // namespace tarnell
