#include "hw/liveclock.h"

#include "hw/cardregs.h"
#include "hw/clockplan.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "base/signal_hold.h"

namespace tarnell::hw {

namespace {

constexpr uint8_t kLockIndex = 0x1F;
constexpr uint8_t kLockOpen = 0x57;
constexpr uint32_t kStrapRef14318 = 0x40;
constexpr uint32_t kSelectMask = 0x500;

// Shared opening: save the CRTC index, open the extended registers (never closed again),
// take the reference from the strap. Returns the saved index.
uint8_t Opening(ClockState& st) {
    const uint8_t saved = CVI_inp(baseport);
    CVI_outp(baseport, kLockIndex);
    CVI_outp(static_cast<uint16_t>(baseport + 1), kLockOpen);
    st.base_freq = (ReadCardRegister(kRegStrap) & kStrapRef14318) ? kRef14318 : kRef13500;
    return saved;
}

// M and N first, keeping P and the upper half; then the whole word, which sets the new P and
// clears bits 20 to 31.
void WriteSynthesizer(uint32_t reg, uint32_t word) {
    const uint32_t old = ReadCardRegister(reg);
    WriteCardRegister(reg, (old & 0xFFFF0000u) | (word & 0xFFFFu));
    (void)ReadCardRegister(reg);
    WriteCardRegister(reg, word);
}

}  // namespace

void GetSpeed(bool canChangeClocks, ClockState& st, uint32_t* memory, uint32_t* core) {
    if (!canChangeClocks) return;
    // Signals wait from the saving of the CRTC index until it is put back.
    const SignalHold hold;
    const uint8_t saved = Opening(st);
    const uint32_t memWord = ReadCardRegister(kRegMemPll);
    const uint32_t coreWord = ReadCardRegister(kRegCorePll);
    CVI_outp(baseport, saved);
    *memory = PllFrequency(memWord, st.base_freq);
    *core = PllFrequency(coreWord, st.base_freq);
}

namespace {

// The select register, then core, then memory, inside the interrupt bracket; the CRTC index
// put back last.
void WriteClockWordsAfterOpening(uint8_t savedIndex, const ClockWords& w) {
    // A user process cannot truly mask interrupts; see the port backend.
    DisableInterrupts();
    WriteCardRegister(kRegPllSelect, ReadCardRegister(kRegPllSelect) | kSelectMask);
    WriteSynthesizer(kRegCorePll, w.core);
    WriteSynthesizer(kRegMemPll, w.mem);
    CVI_outp(baseport, savedIndex);
    EnableInterrupts();
}

}  // namespace

bool ChangeSpeed(bool canChangeClocks, ClockState& st, uint32_t memory, uint32_t core) {
    if (!canChangeClocks) return false;
    // Signals wait from the saving of the CRTC index until it is put back, so a change is
    // never left between its core and memory writes.
    const SignalHold hold;
    const uint8_t saved = Opening(st);
    // The same searches that say beforehand what the card will run at.
    const ClockPlan mem = PlanMemClock(memory, st.base_freq);
    const ClockPlan cor = PlanCoreClock(core, st.base_freq);
    if (!mem.found || !cor.found) {
        CVI_outp(baseport, saved);
        return false;
    }
    WriteClockWordsAfterOpening(saved, {cor.word, mem.word});
    return true;
}

bool ReadClockWords(bool canChangeClocks, ClockState& st, ClockWords* words) {
    if (!canChangeClocks) return false;
    const SignalHold hold;
    const uint8_t saved = Opening(st);
    words->mem = ReadCardRegister(kRegMemPll);
    words->core = ReadCardRegister(kRegCorePll);
    CVI_outp(baseport, saved);
    return true;
}

bool WriteClockWords(bool canChangeClocks, ClockState& st, const ClockWords& words) {
    if (!canChangeClocks) return false;
    const SignalHold hold;
    WriteClockWordsAfterOpening(Opening(st), words);
    return true;
}

bool ReadCurrentClocks(bool canChangeClocks, ClockState& st) {
    if (!canChangeClocks) return false;
    GetSpeed(true, st, &st.memclk, &st.nvclk);
    st.memclk_d = st.memclk / 1000.0;
    st.nvclk_d = st.nvclk / 1000.0;
    // No opening of their own: each read leaves the CRTC index at 0x38.
    st.tim0 = ReadCardRegister(kRegTiming0);
    st.tim1 = ReadCardRegister(kRegTiming1);
    st.tim2 = ReadCardRegister(kRegTiming2);
    return true;
}

}  // namespace tarnell::hw
