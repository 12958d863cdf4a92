#include "hw/cmdline.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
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
    const char* coreArg = nullptr;
    const char* memArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a || !a[0]) continue;
        double* target = nullptr;
        const char** from = nullptr;
        if (a[0] == 'c' || a[0] == 'C') target = &r.core_mhz, from = &coreArg;
        else if (a[0] == 'm' || a[0] == 'M') target = &r.mem_mhz, from = &memArg;
        if (!target || a[1] != '=') continue;
        if (auto v = ReadLeadingNumber(a + 2)) *target = *v, *from = a;
    }
    // Written so that nan, which compares false with everything, is out of range too. A value
    // that was never read (0.0) is no request, not a refused one.
    if (!(r.mem_mhz >= kMemMinMhz && r.mem_mhz <= kMemMaxMhz)) {
        if (memArg) r.mem_refused = memArg;
        r.mem_mhz = 0.0;
    }
    if (!(r.core_mhz >= kCoreMinMhz && r.core_mhz <= kCoreMaxMhz)) {
        if (coreArg) r.core_refused = coreArg;
        r.core_mhz = 0.0;
    }
    return r;
}

std::string RefusedClockLines(const ClockRequest& r) {
    const std::string outcome = r.any() ? "it was not set" : "no clock was set";
    std::string lines;
    if (!r.core_refused.empty())
        lines += r.core_refused + ": the core clock must lie between 80 and 400 MHz; " + outcome + "\n";
    if (!r.mem_refused.empty())
        lines += r.mem_refused + ": the memory clock must lie between 80 and 800 MHz; " + outcome + "\n";
    return lines;
}

uint32_t TypedMhzToKhz(double mhz) {
    if (!std::isfinite(mhz) || mhz <= 0.0) return 0;
    if (mhz * 1000.0 >= kMaxKhz + 1.0) return std::numeric_limits<uint32_t>::max();
    // Below 0.001 the decimal is below 0.001 too: no whole kHz.
    if (mhz < 0.001) return 0;
    // The decimal as typed: at most 17 significant digits, at most 7 of them whole and at
    // most two zeros after the point before the first, so 21 characters at the most.
    char text[32];
    const char* const end = std::to_chars(text, text + sizeof text, mhz, std::chars_format::fixed).ptr;
    const char* const point = std::find(static_cast<const char*>(text), end, '.');
    uint32_t whole = 0;
    std::from_chars(text, point, whole);
    char thousandths[3] = {'0', '0', '0'};
    if (point != end) std::copy(point + 1, std::min(point + 4, end), thousandths);
    uint32_t frac = 0;
    std::from_chars(thousandths, thousandths + 3, frac);
    const uint64_t khz = uint64_t{whole} * 1000 + frac;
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
