// The clock side of the command line: c=/C= core and m=/M= memory clock in MHz.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnell::hw {

// Requested clocks in MHz; 0.0 means "not given".
struct ClockRequest {
    double core_mhz = 0.0;
    double mem_mhz = 0.0;
    // The argument, as given, whose value was refused for lying outside its clock's range
    // ("c=450"); empty when none was.
    std::string core_refused, mem_refused;
    bool any() const { return core_mhz != 0.0 || mem_mhz != 0.0; }
};

// "c=450: the core clock must lie between 80 and 400 MHz; " for each refused argument, one a
// line, ending with what became of the request: "no clock was set" when no clock is left,
// "it was not set" when the other clock is set all the same. Empty when nothing was refused.
std::string RefusedClockLines(const ClockRequest& r);

// The leading number of text as the standard "%lf" conversion reads it (leading blanks
// skipped, the longest leading piece that forms a number taken, the rest ignored), always
// with '.' as the decimal point. Empty when no number can be read; "nan", "inf", "infinity"
// and a number too large for a double ("1e999", read as infinity) are numbers that were read.
std::optional<double> ReadLeadingNumber(const char* text);
// The number when it is the whole text (blanks around it allowed) and finite; else empty.
std::optional<double> ReadWholeNumber(const char* text);

// Reads argv[1] .. argv[argc - 1] in order. An argument counts only when its first character
// is c, C, m or M and its second is '='; a later one replaces an earlier one for the same
// clock; one whose number cannot be read changes nothing. A number that can be read, inf and
// nan included, replaces the earlier request. Finally a core request outside 80..400 MHz and
// a memory request outside 80..800 MHz (nan among them) become 0.0, so no request that is
// not finite remains; the argument that gave such a value is kept as refused.
ClockRequest ReadClockArguments(int argc, const char* const* argv);

// The whole kHz of the decimal number as it was typed (the shortest decimal that reads
// back as mhz, exact for up to 15 significant digits), its digits after the third fraction
// digit dropped: 128.003 gives 128,003 (not the 128,002 of 1000 x 128.003 in binary) and
// 183.0005 gives 183,000. Not finite, zero or negative gives 0; too large gives UINT32_MAX.
uint32_t TypedMhzToKhz(double mhz);

// A clock field's value in MHz (shown with three decimals) to the nearest kHz. Not finite,
// zero or negative gives 0; too large gives UINT32_MAX.
uint32_t FieldMhzToKhz(double mhz);

// What start-up programs for a request, given the card's clocks as just read (kHz).
struct StartupProgram {
    bool program = false;  // a clock was given: program both and end
    uint32_t mem_khz = 0;
    uint32_t core_khz = 0;
};
// The clock not given is programmed to its kHz as read, so it does not drift.
StartupProgram StartupClockProgram(const ClockRequest& req, uint32_t currentMemKhz,
                                   uint32_t currentCoreKhz);

}  // namespace tarnell::hw
