// Clock synthesizer arithmetic: coefficient words and frequencies, in whole kHz.
//
// A coefficient word holds M (bits 0..7, reference divider), N (bits 8..15, multiplier) and
// P (bits 16..19, the output is divided by 2 to the power P); bits 20..31 are not part of
// the coefficients. The reference B is 14,318 or 13,500 kHz.
#pragma once

#include <cstdint>

namespace tarnell::hw {

constexpr int kRef14318 = 14318;
constexpr int kRef13500 = 13500;

struct PllCoeffs {
    int M = 0;  // 0: no candidate was found
    int N = 0;
    int P = 0;
    uint32_t error = 0;  // truncated error in kHz at the synthesizer frequency (before P)

    bool found() const { return M != 0; }
    uint32_t word() const;
};

uint32_t PackPll(int M, int N, int P);

// frequency = (B x N / M) >> P, in unsigned 32-bit integers, each step truncating.
// A word with M = 0 has no frequency; it reads as 0.
uint32_t PllFrequency(uint32_t word, int base_freq);

// The searches for a request of R kHz. Candidates whose N the word cannot hold (0, or above
// 255) are skipped, so a found result always packs into a word that holds it. A request of 0
// or less finds nothing (M = 0), as can one far outside the synthesizer's range.
PllCoeffs CalcMemPLL(int32_t requestKhz, int base_freq);
PllCoeffs CalcCorePLL(int32_t requestKhz, int base_freq);

}  // namespace tarnell::hw
