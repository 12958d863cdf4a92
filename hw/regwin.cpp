#include "hw/regwin.h"

#include "hw/ports.h"
#include "base/signal_hold.h"

namespace tarnell::hw {

uint16_t baseport = 0;
uint16_t Data2 = 0;
uint16_t Data3 = 0;
uint32_t LData1 = 0;

namespace {

// A word at the CRTC index port selects register 0x38 and writes it in one operation.
void Select(uint8_t selector) {
    CVI_outpw(baseport, static_cast<uint16_t>((selector << 8) | 0x38));
}

uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

}  // namespace

void SetBaseport() { baseport = (CVI_inp(0x3CC) & 1) ? 0x3D4 : 0x3B4; }

void VgaOpen() {
    CVI_outp(baseport, 0x38);
    Data2 = CVI_inpw(baseport);
    CVI_outpw(baseport, static_cast<uint16_t>((Data2 & 0x00FF) | (kSelReadData << 8)));
    Data3 = CVI_inpw(kWindowPortLow);
    Select(kSelAddress);
    const uint32_t low = CVI_inpw(kWindowPortLow);
    const uint32_t high = CVI_inpw(kWindowPortHigh);
    LData1 = (high << 16) | low;
}

void VgaClose() {
    Select(kSelAddress);
    CVI_outpw(kWindowPortHigh, Hi(LData1));
    CVI_outpw(kWindowPortLow, Lo(LData1));
    Select(kSelWriteData);
    CVI_outpw(kWindowPortLow, Data3);
    // Register 0x38 gets its earlier value back; the index register stays at 0x38.
    CVI_outpw(baseport, Data2);
}

void out32(int32_t address) {
    const uint32_t a = static_cast<uint32_t>(address);
    CVI_outpw(kWindowPortHigh, Hi(a));
    CVI_outpw(kWindowPortLow, Lo(a));
}

void out2x32(int32_t address, int32_t value) {
    out32(address);
    Select(kSelWriteData);
    const uint32_t v = static_cast<uint32_t>(value);
    CVI_outpw(kWindowPortLow, Lo(v));
    CVI_outpw(kWindowPortHigh, Hi(v));  // the write takes effect with its high half
}

void out32_in32(int32_t address, int32_t* value) {
    out32(address);
    Select(kSelReadData);
    const uint32_t high = CVI_inpw(kWindowPortHigh);
    const uint32_t low = CVI_inpw(kWindowPortLow);
    *value = static_cast<int32_t>((high << 16) | low);
}

// Signals wait from the first write of the window sequence until the window is put back.
void OUT_LONGWORD(int32_t address, int32_t value) {
    const SignalHold hold;
    VgaOpen();
    out2x32(address, value);
    VgaClose();
}

void IN_LONGWORD(int32_t address, int32_t* value) {
    const SignalHold hold;
    VgaOpen();
    out32_in32(address, value);
    VgaClose();
}

uint32_t ReadCardRegister(uint32_t address) {
    int32_t v = 0;
    IN_LONGWORD(static_cast<int32_t>(address), &v);
    return static_cast<uint32_t>(v);
}

void WriteCardRegister(uint32_t address, uint32_t value) {
    OUT_LONGWORD(static_cast<int32_t>(address), static_cast<int32_t>(value));
}

}  // namespace tarnell::hw
