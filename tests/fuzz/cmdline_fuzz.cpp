// Any bytes as a command line (arguments separated by 0 bytes): the clocks read are either
// not given or inside their ranges, and turn into kHz inside the same ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hw/cmdline.h"

using namespace tarnell::hw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"tarnell"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    args.push_back(cur);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    const ClockRequest r = ReadClockArguments(static_cast<int>(argv.size()), argv.data());
    if (!std::isfinite(r.core_mhz) || !std::isfinite(r.mem_mhz)) std::abort();
    if (r.core_mhz != 0.0 && (r.core_mhz < 80.0 || r.core_mhz > 400.0)) std::abort();
    if (r.mem_mhz != 0.0 && (r.mem_mhz < 80.0 || r.mem_mhz > 800.0)) std::abort();
    const StartupProgram p = StartupClockProgram(r, 123456, 654321);
    if (p.program != r.any()) std::abort();
    if (r.core_mhz != 0.0 && (p.core_khz < 80000 || p.core_khz > 400000)) std::abort();
    if (r.mem_mhz != 0.0 && (p.mem_khz < 80000 || p.mem_khz > 800000)) std::abort();
    if (r.core_mhz == 0.0 && p.program && p.core_khz != 654321) std::abort();
    if (r.mem_mhz == 0.0 && p.program && p.mem_khz != 123456) std::abort();
    return 0;
}
