#include "hw/cmdline.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "hw/liveclock.h"

namespace tarnell::hw {

namespace {

locale_t CLocale() {
    // The user's locale may use a decimal comma; clock values are always written with '.'.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

constexpr double kMaxKhz = static_cast<double>(std::numeric_limits<uint32_t>::max());

}  // namespace

std::optional<double> ReadLeadingNumber(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(text, &end, CLocale());
    if (end == text) return std::nullopt;
    return v;
}

std::optional<double> ReadWholeNumber(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(text, &end, CLocale());
    if (end == text || !std::isfinite(v)) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return std::nullopt;
    return v;
}

ClockRequest ReadClockArguments(int argc, const char* const* argv) {
    ClockRequest r;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a || !a[0]) continue;
        double* target = nullptr;
        if (a[0] == 'c' || a[0] == 'C') target = &r.core_mhz;
        else if (a[0] == 'm' || a[0] == 'M') target = &r.mem_mhz;
        if (!target || a[1] != '=') continue;
        if (auto v = ReadLeadingNumber(a + 2)) *target = *v;
    }
    // Written so that nan, which compares false with everything, is out of range too.
    if (!(r.mem_mhz >= kMemMinMhz && r.mem_mhz <= kMemMaxMhz)) r.mem_mhz = 0.0;
    if (!(r.core_mhz >= kCoreMinMhz && r.core_mhz <= kCoreMaxMhz)) r.core_mhz = 0.0;
    return r;
}

uint32_t TypedMhzToKhz(double mhz) {
    if (!std::isfinite(mhz) || mhz <= 0.0) return 0;
    if (mhz * 1000.0 >= kMaxKhz + 1.0) return std::numeric_limits<uint32_t>::max();
    // Shortest fixed notation that reads back as mhz: the decimal the user typed (for any
    // number of up to 15 significant digits). Below 4.3e6 it has at most 7 integer digits;
    // tiny values give long runs of zeros, hence the buffer.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, mhz, std::chars_format::fixed);
    if (res.ec != std::errc()) return static_cast<uint32_t>(mhz * 1000.0);
    uint64_t whole = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != '.'; ++p) whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    uint64_t frac = 0;
    int digits = 0;
    if (p < res.ptr && *p == '.') ++p;
    for (; digits < 3; ++digits) {
        frac *= 10;
        if (p < res.ptr) frac += static_cast<uint64_t>(*p++ - '0');
    }
    const uint64_t khz = whole * 1000 + frac;
    return khz > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(khz);
}

uint32_t FieldMhzToKhz(double mhz) {
    if (!std::isfinite(mhz) || mhz <= 0.0) return 0;
    const double khz = std::round(mhz * 1000.0);
    if (khz >= kMaxKhz) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(khz);
}

StartupProgram StartupClockProgram(const ClockRequest& req, uint32_t currentMemKhz,
                                   uint32_t currentCoreKhz) {
    StartupProgram s;
    if (!req.any()) return s;
    s.program = true;
    s.mem_khz = req.mem_mhz != 0.0 ? TypedMhzToKhz(req.mem_mhz) : currentMemKhz;
    s.core_khz = req.core_mhz != 0.0 ? TypedMhzToKhz(req.core_mhz) : currentCoreKhz;
    return s;
}

}  // namespace tarnell::hw
