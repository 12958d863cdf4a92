// Byte and word I/O ports, and the interrupt bracket around the synthesizer writes.
//
// Everything that touches the card's ports goes through CVI_inp, CVI_outp,
// CVI_inpw and CVI_outpw, which forward to the installed backend:
//   - Linux: ioperm on the VGA range 0x3B0..0x3DF and inb/outb/inw/outw;
//   - the simulated card (hw/simcard.h), chosen by TARNELL_SIMULATE;
//   - none: reads give all ones, writes are dropped.
// A word operation moves the low byte at the port and the high byte at port + 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tarnell::hw {

constexpr uint16_t kVgaPortFirst = 0x3B0;
constexpr uint16_t kVgaPortLast = 0x3DF;

class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;
    // The bracket around code that must not be interrupted. Brackets do not nest.
    virtual void disableInterrupts() {}
    virtual void enableInterrupts() {}
    // Called at the end of every complete register sequence (the outermost signal hold),
    // before a signal that waited for it is acted on.
    virtual void sequenceEnded() {}
    // False for the backend without access: nothing behind the ports.
    virtual bool hasAccess() const { return true; }
    virtual const char* name() const = 0;
};

// No access: every read gives all ones, every write is dropped.
std::unique_ptr<PortBackend> MakeNoPorts();

// Linux ports: ioperm on 0x3B0..0x3DF for the calling thread. Needs CAP_SYS_RAWIO; call
// before privileges are dropped. Returns nullptr with errorText set when refused (or on a
// processor without port I/O). Every later port operation must come from the same thread:
// one from another thread is dropped (a read gives all ones) instead of faulting.
std::unique_ptr<PortBackend> MakeLinuxPorts(std::string* errorText);

// The backend in use by the program (none until InstallPorts).
void InstallPorts(std::unique_ptr<PortBackend> backend);
PortBackend* CurrentPorts();

// Run-time engine operations.
uint8_t CVI_inp(uint16_t port);
void CVI_outp(uint16_t port, uint8_t value);
uint16_t CVI_inpw(uint16_t port);
void CVI_outpw(uint16_t port, uint16_t value);
void DisableInterrupts();
void EnableInterrupts();

}  // namespace tarnell::hw
