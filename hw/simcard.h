// The simulated card behind the ports, for tests and demonstrations (TARNELL_SIMULATE).
//
// What it models:
//   - the Miscellaneous Output register, read at 0x3CC and written at 0x3C2; its bit 0
//     places the CRTC at 0x3D4/0x3D5 (set) or 0x3B4/0x3B5 (clear); the other pair is silent;
//   - the CRTC index and data ports: the index reads back as written, the data port reads
//     and writes the selected register; a word at the index port is the index (low byte)
//     and the selected register (high byte);
//   - the extended register lock, CRTC register 0x1F: writing 0x57 opens it, any other value
//     closes it; it reads 1 when open and 0 when closed. While closed, CRTC registers 0x19
//     and up (other than 0x1F) read 0 and ignore writes. A new card starts closed;
//   - the register window: CRTC register 0x38 selects what ports 0x3D0 (low half) and 0x3D2
//     (high half) stand for: 0x03 the card register address, 0x05 the data read from the
//     register at that address, 0x07 the data to be written to it. Written data is held
//     until its last byte (port 0x3D3, the top of the high half) arrives, and only then goes
//     into the register. With any other selector the ports read all ones and ignore writes;
//   - card registers: a 32-bit value per address; one never written reads 0. A new card has
//     the strap 0x101000 (bit 6 set for the 14,318 kHz reference, clear for 13,500 kHz),
//     the core and memory synthesizers 0x680500 and 0x680504 (about 175 and 166 MHz), the
//     synthesizer select 0x68050C and the memory timings 0x100220..0x100228.
// Every other port reads all ones and ignores writes.
//
// Settings from the environment (all optional):
//   TARNELL_SIMULATE_STATE=<file>  the card's state, read at start when the file exists,
//                                  written at the end of every complete register sequence
//                                  that changed it and at exit (format: see FormatState), so
//                                  the file always holds the state after the last complete
//                                  sequence, however the program ends;
//   TARNELL_SIMULATE_TRACE=<file>  every port operation appended, one a line:
//                                  "in8|out8|in16|out16 <port> <value>", lowercase
//                                  hexadecimal without prefix, e.g. "out16 3d4 538";
//   TARNELL_SIMULATE_REF=13500     a new card's strap gives the 13,500 kHz reference
//                                  (14318, the default, gives 14,318 kHz);
//   TARNELL_SIMULATE_SIGNAL=N:S    the card sends signal number S to the process right after
//                                  its N-th port operation (for tests of the signal hold).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hw/cardregs.h"
#include "hw/ports.h"

namespace tarnell::hw {

// One port operation as the card saw it.
struct PortOp {
    bool write = false;
    int width = 8;  // 8 or 16
    uint16_t port = 0;
    uint16_t value = 0;
    bool interruptsOff = false;  // inside the interrupt bracket

    bool operator==(const PortOp& o) const {
        return write == o.write && width == o.width && port == o.port && value == o.value;
    }
};
// "out16 3d4 538"
std::string FormatPortOp(const PortOp& op);

class SimCard final : public PortBackend {
public:
    // A new card with the given reference (14318 or 13500 kHz).
    explicit SimCard(int referenceKhz = 14318);
    ~SimCard() override;

    // Port backend.
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    uint16_t in16(uint16_t port) override;
    void out16(uint16_t port, uint16_t value) override;
    void disableInterrupts() override;
    void enableInterrupts() override;
    void sequenceEnded() override;
    const char* name() const override { return "simulated"; }

    // Card state, for tests and the state file.
    uint8_t misc() const { return misc_; }
    void setMisc(uint8_t v) { misc_ = v; }
    uint16_t crtcPort() const { return (misc_ & 1) ? 0x3D4 : 0x3B4; }
    uint8_t crtcIndex() const { return index_; }
    void setCrtcIndex(uint8_t v) { index_ = v; }
    uint8_t crtc(uint8_t i) const { return crtc_[i]; }
    void setCrtc(uint8_t i, uint8_t v) { crtc_[i] = v; }
    bool unlocked() const { return unlocked_; }
    void setUnlocked(bool v) { unlocked_ = v; }
    uint32_t windowAddress() const { return windowAddress_; }
    void setWindowAddress(uint32_t v) { windowAddress_ = v; }
    uint32_t windowData() const { return windowData_; }
    void setWindowData(uint32_t v) { windowData_ = v; }
    uint32_t reg(uint32_t addr) const;
    void setReg(uint32_t addr, uint32_t value) { regs_[addr] = value; }
    const std::map<uint32_t, uint32_t>& regs() const { return regs_; }
    // Addresses of the card registers written through the window, in order.
    const std::vector<std::pair<uint32_t, uint32_t>>& registerWrites() const { return regWrites_; }

    // Recording of port operations in memory (off until asked for).
    void recordOps(bool on) { record_ = on; }
    const std::vector<PortOp>& ops() const { return ops_; }
    void clearOps() { ops_.clear(); regWrites_.clear(); }
    int bracketsOpened() const { return brackets_; }
    bool interruptsOff() const { return interruptsOff_; }

    // Sends signal sig right after the count-th port operation from now (count 0: never): to
    // the process, as another program would, or to the thread doing the port operation.
    void signalAfterOps(long count, int sig, bool toThisThread = false) {
        signalIn_ = count;
        signal_ = sig;
        signalThread_ = toThisThread;
    }

    // Appends every port operation to path. False with why set when it cannot be opened.
    bool traceTo(const std::string& path, std::string* why);

    // The state file: text, one setting a line, '#' starts a comment, values hexadecimal:
    //   misc 67                    Miscellaneous Output register
    //   lock open                  extended register lock: open or closed
    //   crtc-index 38              CRTC index register
    //   crtc 38 00                 a CRTC register (index, value); those not listed are 0
    //   window-address 00680500    address held by the register window
    //   window-data 00000000       write data held by the register window
    //   reg 00101000 00000040      a card register (address, value); those not listed are 0
    std::string formatState() const;
    // Replaces the whole state with the text's. False with why set (naming the line) when a
    // line cannot be read; the card is then left as it was.
    bool parseState(const std::string& text, std::string* why);
    bool loadStateFile(const std::string& path, std::string* why);
    // Writes the state to path (through a temporary file beside it).
    bool saveStateFile(const std::string& path, std::string* why) const;

    // Where the state is written back at exit (empty: nowhere).
    const std::string& statePath() const { return statePath_; }
    void setStatePath(const std::string& p) { statePath_ = p; }
    // Writes the state to the state file; false with why when it fails (now, or at the end of
    // an earlier sequence).
    bool writeBack(std::string* why);

private:
    bool crtcHere(uint16_t port) const { return port == crtcPort() || port == crtcPort() + 1; }
    uint8_t readByte(uint16_t port);
    void writeByte(uint16_t port, uint8_t value);
    void note(bool write, int width, uint16_t port, uint16_t value);
    void resetToNew(int referenceKhz);

    uint8_t misc_ = 0x67;
    uint8_t index_ = 0;
    std::array<uint8_t, 256> crtc_{};
    bool unlocked_ = false;
    uint32_t windowAddress_ = 0;
    uint32_t windowData_ = 0;
    std::map<uint32_t, uint32_t> regs_;
    std::vector<std::pair<uint32_t, uint32_t>> regWrites_;

    bool record_ = false;
    std::vector<PortOp> ops_;
    bool interruptsOff_ = false;
    int brackets_ = 0;
    std::FILE* trace_ = nullptr;
    std::string statePath_;
    std::string stateWritten_;  // the state as last written to statePath_
    std::string stateError_;    // why the last write at the end of a sequence failed
    long signalIn_ = 0;
    int signal_ = 0;
    bool signalThread_ = false;
};

// The simulated card the environment asks for: TARNELL_SIMULATE_STATE (loaded when the file
// exists, and remembered for the write-back), TARNELL_SIMULATE_TRACE, TARNELL_SIMULATE_REF.
// A setting that cannot be used is described in warnings (one line each) and left out.
std::unique_ptr<SimCard> MakeSimCardFromEnvironment(std::string* warnings);

// Writes the installed simulated card's state back to its state file, if it has one.
// True when there was nothing to do or the write succeeded.
bool WriteBackSimulatedCard(std::string* why);

}  // namespace tarnell::hw
