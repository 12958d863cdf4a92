#include "base/text.h"

#include <cstdio>

namespace tarnell {

std::string Hex(uint64_t v, int digits) { return "0x" + HexDigits(v, digits); }

std::string HexDigits(uint64_t v, int digits, bool capitals) {
    // Written out by hand: the decode makes this text for every image, and a formatted print
    // costs more than the rest of the identification.
    const char* set = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    char b[24];
    int n = 0;
    do {
        b[n++] = set[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < digits && n < static_cast<int>(sizeof b)) b[n++] = '0';
    std::string s(static_cast<size_t>(n), '0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = b[n - 1 - i];
    return s;
}

std::string MhzText(double mhz) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", mhz);
    return b;
}

std::string MhzFromKhz(uint32_t khz) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", khz / 1000.0);
    return b;
}

std::string MhzFromKhzShort(uint32_t khz) {
    char b[32];
    std::snprintf(b, sizeof b, "%u.%03u", khz / 1000, khz % 1000);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace tarnell
