#include "hw/pll.h"

namespace tarnell::hw {

namespace {

// Both searches: scale the request into 128,000..255,999 kHz by doubling (P counts the
// doublings; a request of 128,000 or more stays as it is), then try each M of the range and
// keep the first candidate with the smallest truncated error at that frequency V.
PllCoeffs Search(int32_t request, int base_freq, bool memory) {
    PllCoeffs best;
    if (request <= 0 || base_freq <= 0) return best;
    const int64_t B = base_freq;
    int P = 0;
    int64_t V = request;
    while (V < 128000) {
        V *= 2;
        ++P;
    }
    if (P > 15) return best;  // the word's P field holds 0..15
    int lo = 7, hi = 14;
    if (memory && V >= 300000) lo = 1, hi = 4;
    int64_t bestError = request;
    for (int M = lo; M <= hi; ++M) {
        const int64_t T = V * M;
        const int64_t N = (T + B / 2) / B;
        if (N < 1 || N > 255) continue;  // the word's N field holds 1..255
        const int64_t diff = T - N * B;
        const int64_t E = (diff < 0 ? -diff : diff) / M;
        if (E < bestError) {
            bestError = E;
            best.M = M;
            best.N = static_cast<int>(N);
        }
    }
    if (best.found()) {
        best.P = P;
        best.error = static_cast<uint32_t>(bestError);
    }
    return best;
}

}  // namespace

uint32_t PackPll(int M, int N, int P) {
    return static_cast<uint32_t>(P) * 65536u + static_cast<uint32_t>(N) * 256u +
           static_cast<uint32_t>(M);
}

uint32_t PllCoeffs::word() const { return PackPll(M, N, P); }

uint32_t PllFrequency(uint32_t word, int base_freq) {
    const uint32_t M = word & 0xFF;
    const uint32_t N = (word >> 8) & 0xFF;
    const uint32_t P = (word >> 16) & 0x0F;
    if (M == 0) return 0;
    return (static_cast<uint32_t>(base_freq) * N / M) >> P;
}

PllCoeffs CalcMemPLL(int32_t requestKhz, int base_freq) { return Search(requestKhz, base_freq, true); }
PllCoeffs CalcCorePLL(int32_t requestKhz, int base_freq) { return Search(requestKhz, base_freq, false); }

}  // namespace tarnell::hw
