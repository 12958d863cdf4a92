#include "hw/ports.h"

#include "base/signal_hold.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARNELL_HAVE_PORT_IO 1
#endif

namespace tarnell::hw {

namespace {

class NoPorts final : public PortBackend {
public:
    uint8_t in8(uint16_t) override { return 0xFF; }
    void out8(uint16_t, uint8_t) override {}
    uint16_t in16(uint16_t) override { return 0xFFFF; }
    void out16(uint16_t, uint16_t) override {}
    bool hasAccess() const override { return false; }
    const char* name() const override { return "none"; }
};

#ifdef TARNELL_HAVE_PORT_IO
class LinuxPorts final : public PortBackend {
public:
    LinuxPorts() : owner_(std::this_thread::get_id()) {}

    uint8_t in8(uint16_t port) override { return allowed(port, 1) ? inb(port) : 0xFF; }
    void out8(uint16_t port, uint8_t value) override {
        if (allowed(port, 1)) outb(value, port);
    }
    uint16_t in16(uint16_t port) override { return allowed(port, 2) ? inw(port) : 0xFFFF; }
    void out16(uint16_t port, uint16_t value) override {
        if (allowed(port, 2)) outw(value, port);
    }

    // A user process cannot mask the processor's interrupts. For the few microseconds of the
    // synthesizer writes this raises the process to the highest real-time priority and locks
    // its memory, each only where the system permits it (privileges are normally dropped by
    // then, so often neither is granted). That keeps other processes and page faults out of
    // the sequence, which narrows the window for an interruption but cannot close it: device
    // interrupts and the kernel still run whenever they need to.
    void disableInterrupts() override {
        if (bracket_) return;
        bracket_ = true;
        savedPolicy_ = sched_getscheduler(0);
        raised_ = false;
        if (savedPolicy_ >= 0 && sched_getparam(0, &savedParam_) == 0) {
            sched_param p{};
            p.sched_priority = sched_get_priority_max(SCHED_FIFO);
            raised_ = sched_setscheduler(0, SCHED_FIFO, &p) == 0;
        }
        if (!raised_) {
            errno = 0;
            savedNice_ = getpriority(PRIO_PROCESS, 0);
            niced_ = errno == 0 && setpriority(PRIO_PROCESS, 0, -20) == 0;
        }
        locked_ = mlockall(MCL_CURRENT) == 0;
    }
    void enableInterrupts() override {
        if (!bracket_) return;
        bracket_ = false;
        if (locked_) munlockall();
        if (raised_) sched_setscheduler(0, savedPolicy_, &savedParam_);
        if (niced_) setpriority(PRIO_PROCESS, 0, savedNice_);
        locked_ = raised_ = niced_ = false;
    }

    const char* name() const override { return "ioperm"; }

private:
    // Port permissions belong to the thread that was granted them; an operation from any
    // other thread, or outside the granted range, would fault, so it is dropped instead.
    bool allowed(uint16_t port, int width) const {
        return std::this_thread::get_id() == owner_ && port >= kVgaPortFirst &&
               port + width - 1 <= kVgaPortLast;
    }

    std::thread::id owner_;
    bool bracket_ = false, raised_ = false, niced_ = false, locked_ = false;
    int savedPolicy_ = -1, savedNice_ = 0;
    sched_param savedParam_{};
};
#endif

std::unique_ptr<PortBackend>& Slot();

// The end of an outermost signal hold is the end of a complete register sequence.
void SequenceEnded() { Slot()->sequenceEnded(); }

std::unique_ptr<PortBackend>& Slot() {
    static std::unique_ptr<PortBackend> slot = [] {
        SetHoldEndAction(SequenceEnded);
        return MakeNoPorts();
    }();
    return slot;
}

}  // namespace

std::unique_ptr<PortBackend> MakeNoPorts() { return std::make_unique<NoPorts>(); }

std::unique_ptr<PortBackend> MakeLinuxPorts(std::string* errorText) {
#ifdef TARNELL_HAVE_PORT_IO
    if (ioperm(kVgaPortFirst, kVgaPortLast - kVgaPortFirst + 1, 1) != 0) {
        if (errorText) *errorText = std::string("ioperm: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<LinuxPorts>();
#else
    if (errorText) *errorText = "no port I/O on this processor";
    return nullptr;
#endif
}

void InstallPorts(std::unique_ptr<PortBackend> backend) {
    Slot() = backend ? std::move(backend) : MakeNoPorts();
}

PortBackend* CurrentPorts() { return Slot().get(); }

uint8_t CVI_inp(uint16_t port) { return Slot()->in8(port); }
void CVI_outp(uint16_t port, uint8_t value) { Slot()->out8(port, value); }
uint16_t CVI_inpw(uint16_t port) { return Slot()->in16(port); }
void CVI_outpw(uint16_t port, uint16_t value) { Slot()->out16(port, value); }
void DisableInterrupts() { Slot()->disableInterrupts(); }
void EnableInterrupts() { Slot()->enableInterrupts(); }

}  // namespace tarnell::hw
