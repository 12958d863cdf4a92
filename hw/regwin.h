// The register window: the card's 32-bit registers reached through VGA ports.
//
// CRTC register 0x38 (the window selector) decides what the 16-bit ports 0x3D0 (low half)
// and 0x3D2 (high half) stand for: 0x03 the card register address, 0x05 the data read from
// that register, 0x07 the data to be written to it. Every access opens the window (saving
// its state), does its work and closes it again (putting that state back). The caller opens
// the extended CRTC registers (0x57 into CRTC register 0x1F) before the first access.
#pragma once

#include <cstdint>

namespace tarnell::hw {

constexpr uint16_t kWindowPortLow = 0x3D0;
constexpr uint16_t kWindowPortHigh = 0x3D2;
constexpr uint8_t kSelAddress = 0x03;
constexpr uint8_t kSelReadData = 0x05;
constexpr uint8_t kSelWriteData = 0x07;

// The CRTC index port, 0x3D4 or 0x3B4 (data port + 1); 0 until SetBaseport has run.
extern uint16_t baseport;
// Saved state of the open window (openings never nest).
extern uint16_t Data2;   // index as read back (low byte), earlier CRTC register 0x38 (high byte)
extern uint16_t Data3;   // port 0x3D0 read with the read-data selector
extern uint32_t LData1;  // the address the window held

// baseport from bit 0 of the Miscellaneous Output register (0x3CC): set 0x3D4, clear 0x3B4.
void SetBaseport();
void VgaOpen();
void VgaClose();
void out32(int32_t address);
void out2x32(int32_t address, int32_t value);
void out32_in32(int32_t address, int32_t* value);
void OUT_LONGWORD(int32_t address, int32_t value);
void IN_LONGWORD(int32_t address, int32_t* value);

// Unsigned conveniences over the two above.
uint32_t ReadCardRegister(uint32_t address);
void WriteCardRegister(uint32_t address, uint32_t value);

}  // namespace tarnell::hw
