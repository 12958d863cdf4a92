#include "base/text.h"

#include <cstdio>

namespace tarnell {

std::string Hex(uint64_t v, int digits) { return "0x" + HexDigits(v, digits); }

std::string HexDigits(uint64_t v, int digits, bool capitals) {
    char b[24];
    std::snprintf(b, sizeof b, capitals ? "%0*llX" : "%0*llx", digits, static_cast<unsigned long long>(v));
    return b;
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
