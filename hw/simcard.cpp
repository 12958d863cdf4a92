/*
 * Emulates a VGA-style card in memory behind the port interface, so that register sequences can
 * run without hardware. Port calls come in as bytes or words. Words are split into two byte
 * accesses, readByte and writeByte apply the card's rules to each byte, and note records, traces
 * and counts the call as one operation. The card's state converts to text and back, and the ends
 * of sequences and the final write-back use that text to keep a state file current.
 * MakeSimCardFromEnvironment builds a card from environment variables, setting the state path
 * before it loads the file because loading compares the two paths.
 */
#include "hw/simcard.h"

#include "base/safe_file.h"
#include "base/text.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace tarnell::hw {

namespace {

constexpr uint8_t kLockIndex = 0x1F;
constexpr uint8_t kLockOpen = 0x57;
constexpr uint8_t kWindowSelector = 0x38;
constexpr uint16_t kWindowLow = 0x3D0;   // 0x3D0, 0x3D1
constexpr uint16_t kWindowHigh = 0x3D3;  // last byte of the high half (0x3D2, 0x3D3)

// Takes one to eight hexadecimal digits, without prefix or sign, and leaves *out alone on failure.
// The limit of eight digits keeps v from overflowing 32 bits. With max 0xFF, "67" gives 6 * 16 + 7
// = 103, while "100" gives 256 and is refused.
bool ParseHex(const std::string& s, uint32_t max, uint32_t* out) {
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    if (v > max) return false;
    *out = v;
    return true;
}

// Null when the installed backend is of another type, so callers must test the result.
SimCard* InstalledSimCard() { return dynamic_cast<SimCard*>(CurrentPorts()); }

}  // namespace

std::string FormatPortOp(const PortOp& op) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%d %x %x", op.write ? "out" : "in", op.width, op.port, op.value);
    return b;
}

SimCard::SimCard(int referenceKhz) { resetToNew(referenceKhz); }

SimCard::~SimCard() {
    if (trace_) std::fclose(trace_);
}

// Resets only what the card itself holds. Recording, the trace, the state path and a pending
// signal are left as they are.
void SimCard::resetToNew(int referenceKhz) {
    misc_ = 0x67;  // colour addressing
    index_ = 0;
    crtc_.fill(0);
    unlocked_ = false;
    windowAddress_ = 0;
    windowData_ = 0;
    regs_.clear();
    // Any reference other than 13500 gets the 14318 values.
    const bool ref13500 = referenceKhz == 13500;
    // The two straps differ only in bit 6: 0xC5 is 0x85 with 0x40 added.
    regs_[kRegStrap] = ref13500 ? 0x00000085 : 0x000000C5;
    // About 175 MHz core and 166 MHz memory at either reference.
    regs_[kRegCorePll] = ref13500 ? 0x0000B50E : 0x00006E09;
    regs_[kRegMemPll] = ref13500 ? 0x00007B0A : 0x0000740A;
    regs_[kRegPllSelect] = 0x10000100;
    regs_[kRegTiming0] = 0x03222321;
    regs_[kRegTiming1] = 0x00070209;
    regs_[kRegTiming2] = 0x00000506;
}

// Looks up with find because operator[] would add an entry for a register that was merely read,
// and that entry would then show up in the saved state.
uint32_t SimCard::reg(uint32_t addr) const {
    auto it = regs_.find(addr);
    return it == regs_.end() ? 0 : it->second;
}

uint8_t SimCard::readByte(uint16_t port) {
    if (port == 0x3CC) return misc_;
    if (crtcHere(port)) {
        if (port == crtcPort()) return index_;
        // Tested before the range check below: 0x1F is also at or above 0x19, and an open lock
        // must read 1, not the byte stored in crtc_.
        if (index_ == kLockIndex) return unlocked_ ? 1 : 0;
        if (index_ >= 0x19 && !unlocked_) return 0;
        return crtc_[index_];
    }
    if (port >= kWindowLow && port <= kWindowHigh) {
        // Turns the port into a bit position: 0x3D0 gives 0, 0x3D1 gives 8, 0x3D2 gives 16 and
        // 0x3D3 gives 24.
        const int shift = (port - kWindowLow) * 8;
        // The selector comes straight from the array, so closing the lock does not disable the
        // window; it keeps the last selector written.
        switch (crtc_[kWindowSelector]) {
            case 0x03: return static_cast<uint8_t>(windowAddress_ >> shift);
            case 0x05: return static_cast<uint8_t>(reg(windowAddress_) >> shift);
            case 0x07: return static_cast<uint8_t>(windowData_ >> shift);
            default: return 0xFF;
        }
    }
    return 0xFF;
}

void SimCard::writeByte(uint16_t port, uint8_t value) {
    if (port == 0x3C2) {
        misc_ = value;
        return;
    }
    if (crtcHere(port)) {
        if (port == crtcPort()) {
            index_ = value;
        } else if (index_ == kLockIndex) {
            // Only open or closed is kept; the byte written is not stored in crtc_.
            unlocked_ = value == kLockOpen;
        } else if (index_ < 0x19 || unlocked_) {
            crtc_[index_] = value;
        }
        return;
    }
    if (port >= kWindowLow && port <= kWindowHigh) {
        const int shift = (port - kWindowLow) * 8;
        // Replaces one byte and keeps the other three. Writing 0x12 to port 0x3D1 gives shift 8,
        // mask 0xFFFF00FF and bits 0x1200.
        const uint32_t mask = ~(0xFFu << shift);
        const uint32_t bits = static_cast<uint32_t>(value) << shift;
        switch (crtc_[kWindowSelector]) {
            case 0x03: windowAddress_ = (windowAddress_ & mask) | bits; break;
            case 0x07:
                windowData_ = (windowData_ & mask) | bits;
                // The low half must be written first: a high half sent before it would store the
                // register with the previous low half. A write to the low half alone changes no
                // register.
                if (port == kWindowHigh) {
                    regs_[windowAddress_] = windowData_;
                    regWrites_.emplace_back(windowAddress_, windowData_);
                }
                break;
            default: break;
        }
    }
}

void SimCard::note(bool write, int width, uint16_t port, uint16_t value) {
    PortOp op{write, width, port, value, interruptsOff_};
    if (record_) ops_.push_back(op);
    if (trace_) {
        std::fprintf(trace_, "%s\n", FormatPortOp(op).c_str());
        // Flushed line by line, so the trace is complete up to this operation even if the signal
        // below ends the process.
        std::fflush(trace_);
    }
    // A count of 1 fires on the next operation and 0 means no signal is pending. The counter stops
    // at 0, so each request fires once.
    if (signalIn_ > 0 && --signalIn_ == 0) {
        // raise delivers to the thread doing the port operation, while kill addresses the process,
        // where another thread may take the signal.
        if (signalThread_) raise(signal_);
        else kill(getpid(), signal_);
    }
}

uint8_t SimCard::in8(uint16_t port) {
    const uint8_t v = readByte(port);
    note(false, 8, port, v);
    return v;
}

void SimCard::out8(uint16_t port, uint8_t value) {
    note(true, 8, port, value);
    writeByte(port, value);
}

// Two byte reads count as one operation. At port 0x3D4 with index 0x38 and 0x05 in that register,
// the result is 0x38 | (0x05 << 8) = 0x0538.
uint16_t SimCard::in16(uint16_t port) {
    const uint8_t lo = readByte(port);
    const uint8_t hi = readByte(static_cast<uint16_t>(port + 1));
    const uint16_t v = static_cast<uint16_t>(lo | (hi << 8));
    note(false, 16, port, v);
    return v;
}

void SimCard::out16(uint16_t port, uint16_t value) {
    note(true, 16, port, value);
    // Low byte first. At the index port it selects the register that the high byte then goes to:
    // 0x0538 sets the index to 0x38, then writes 0x05 there. At 0x3D2 this order makes the storing
    // byte, 0x3D3, the last one.
    writeByte(port, static_cast<uint8_t>(value));
    writeByte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// Counts only the change from on to off, so repeated calls open one bracket and a single enable
// closes it.
void SimCard::disableInterrupts() {
    if (!interruptsOff_) ++brackets_;
    interruptsOff_ = true;
}

void SimCard::enableInterrupts() { interruptsOff_ = false; }

bool SimCard::traceTo(const std::string& path, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        if (why) *why = path + ": " + std::strerror(errno);
        return false;
    }
    // The old trace is closed only after the new file has opened, so a failed call leaves the
    // earlier trace running.
    if (trace_) std::fclose(trace_);
    trace_ = f;
    return true;
}

// Equal states give equal text, since registers come out in address order; sequenceEnded relies on
// this to detect changes.
std::string SimCard::formatState() const {
    std::ostringstream o;
    o << "# Tarnell simulated card state; values in hexadecimal\n";
    o << "misc " << HexDigits(misc_, 2, false) << "\n";
    o << "lock " << (unlocked_ ? "open" : "closed") << "\n";
    o << "crtc-index " << HexDigits(index_, 2, false) << "\n";
    // Zero registers can be left out because parseState starts from an array of zeros.
    for (int i = 0; i < 256; ++i)
        if (crtc_[i]) o << "crtc " << HexDigits(i, 2, false) << " " << HexDigits(crtc_[i], 2, false) << "\n";
    o << "window-address " << HexDigits(windowAddress_, 8, false) << "\n";
    o << "window-data " << HexDigits(windowData_, 8, false) << "\n";
    for (const auto& [a, v] : regs_) o << "reg " << HexDigits(a, 8, false) << " " << HexDigits(v, 8, false) << "\n";
    return o.str();
}

bool SimCard::parseState(const std::string& text, std::string* why) {
    SimCard n;  // the parsed state, taken over only when every line reads
    // Clears the new card's register values so that unlisted registers read 0. Other settings
    // missing from the text keep a new card's values, such as 0x67 for misc and a closed lock.
    n.crtc_.fill(0);
    n.regs_.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string key, a, b, extra;
        if (!(ls >> key)) continue;
        // Missing values stay empty, which is how the branches below tell one value from two. When
        // a setting is repeated, the last line wins.
        ls >> a >> b >> extra;
        if (!extra.empty()) return fail("too many values");
        uint32_t x = 0, y = 0;
        if (key == "misc" && b.empty() && ParseHex(a, 0xFF, &x)) {
            n.misc_ = static_cast<uint8_t>(x);
        } else if (key == "lock" && b.empty() && (a == "open" || a == "closed")) {
            n.unlocked_ = a == "open";
        } else if (key == "crtc-index" && b.empty() && ParseHex(a, 0xFF, &x)) {
            n.index_ = static_cast<uint8_t>(x);
        } else if (key == "crtc" && ParseHex(a, 0xFF, &x) && ParseHex(b, 0xFF, &y)) {
            n.crtc_[x] = static_cast<uint8_t>(y);
        } else if (key == "window-address" && b.empty() && ParseHex(a, 0xFFFFFFFF, &x)) {
            n.windowAddress_ = x;
        } else if (key == "window-data" && b.empty() && ParseHex(a, 0xFFFFFFFF, &x)) {
            n.windowData_ = x;
        } else if (key == "reg" && ParseHex(a, 0xFFFFFFFF, &x) && ParseHex(b, 0xFFFFFFFF, &y)) {
            n.regs_[x] = y;
        } else {
            return fail("cannot read \"" + key + (a.empty() ? "" : " " + a) +
                        (b.empty() ? "" : " " + b) + "\"");
        }
    }
    // Copied field by field: assigning the whole object would also overwrite the trace file, the
    // state path, the recorded operations and the pending signal.
    misc_ = n.misc_;
    unlocked_ = n.unlocked_;
    index_ = n.index_;
    crtc_ = n.crtc_;
    windowAddress_ = n.windowAddress_;
    windowData_ = n.windowData_;
    regs_ = std::move(n.regs_);
    return true;
}

bool SimCard::loadStateFile(const std::string& path, std::string* why) {
    // Only a regular file of a state file's size: a FIFO is never waited on, a device never
    // read without end.
    constexpr size_t kMaxStateBytes = 1 << 20;
    std::vector<uint8_t> bytes;
    std::string err;
    long long size = 0;
    if (!ReadFileBytes(path, kMaxStateBytes, &bytes, &err, &size)) {
        if (why) *why = err;
        return false;
    }
    if (size > static_cast<long long>(kMaxStateBytes)) {
        if (why) *why = path + ": too large for a state file";
        return false;
    }
    std::string inner;
    if (!parseState(std::string(bytes.begin(), bytes.end()), &inner)) {
        if (why) *why = path + ": " + inner;
        return false;
    }
    // Compares against formatState's own text, not the file's bytes, so a hand-written file with
    // comments is not rewritten until the card changes.
    if (path == statePath_) stateWritten_ = formatState();  // the file holds this state already
    return true;
}

bool SimCard::saveStateFile(const std::string& path, std::string* why) const {
    // Through the safe writer: the file is replaced only when every byte is written and on disk.
    const std::string text = formatState();
    std::string err;
    if (!WriteFileSafely(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &err)) {
        if (why) *why = err;
        return false;
    }
    return true;
}

// Has no way to return an error, so the first failure is kept for writeBack to report.
// stateWritten_ stays unchanged after a failure, so the next sequence end tries again.
void SimCard::sequenceEnded() {
    if (statePath_.empty()) return;
    std::string state = formatState();
    if (state == stateWritten_) return;
    std::string why;
    if (saveStateFile(statePath_, &why)) stateWritten_ = std::move(state);
    else if (stateError_.empty()) stateError_ = why;
}

// Writes even when nothing changed. An earlier failure makes this return false once, even though
// the write now succeeded, and is then forgotten.
bool SimCard::writeBack(std::string* why) {
    if (statePath_.empty()) return true;
    if (!saveStateFile(statePath_, why)) return false;
    stateWritten_ = formatState();
    if (!stateError_.empty()) {
        if (why) *why = stateError_;
        stateError_.clear();
        return false;
    }
    return true;
}

std::unique_ptr<SimCard> MakeSimCardFromEnvironment(std::string* warnings) {
    auto warn = [&](const std::string& w) {
        if (warnings) *warnings += w + "\n";
    };
    int ref = 14318;
    if (const char* r = std::getenv("TARNELL_SIMULATE_REF"); r && *r) {
        if (std::strcmp(r, "13500") == 0) ref = 13500;
        else if (std::strcmp(r, "14318") != 0)
            warn(std::string("TARNELL_SIMULATE_REF: \"") + r + "\" is neither 14318 nor 13500");
    }
    auto card = std::make_unique<SimCard>(ref);
    if (const char* s = std::getenv("TARNELL_SIMULATE_STATE"); s && *s) {
        card->setStatePath(s);
        // A file that does not exist yet is no error: the new card stays, and the first sequence
        // end creates the file. A file that loads replaces all registers, including the strap
        // chosen by the reference setting.
        if (::access(s, F_OK) == 0) {
            std::string why;
            if (!card->loadStateFile(s, &why)) {
                // A file that cannot be read is left alone rather than overwritten at exit.
                card->setStatePath("");
                warn("TARNELL_SIMULATE_STATE: " + why + "; a new card is used and the file is kept");
            }
        }
    }
    if (const char* g = std::getenv("TARNELL_SIMULATE_SIGNAL"); g && *g) {
        char* end = nullptr;
        const long n = std::strtol(g, &end, 10);
        // For "12:15", the first number stops at the colon and the second must run to the end of
        // the string. Without a colon the signal stays 0 and the setting is refused.
        const long sig = *end == ':' ? std::strtol(end + 1, &end, 10) : 0;
        if (n > 0 && sig > 0 && sig < 65 && *end == 0) card->signalAfterOps(n, static_cast<int>(sig));
        else warn(std::string("TARNELL_SIMULATE_SIGNAL: \"") + g + "\" is not OPERATION:SIGNAL");
    }
    if (const char* t = std::getenv("TARNELL_SIMULATE_TRACE"); t && *t) {
        std::string why;
        if (!card->traceTo(t, &why)) warn("TARNELL_SIMULATE_TRACE: " + why);
    }
    return card;
}

// Leaves why untouched when another backend is installed.
bool WriteBackSimulatedCard(std::string* why) {
    SimCard* card = InstalledSimCard();
    return card ? card->writeBack(why) : true;
}

}  // namespace tarnell::hw
