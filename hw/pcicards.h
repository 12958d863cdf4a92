// The GeForce cards of the machine as the kernel's PCI tree shows them, and their ROMs
// read through the kernel's PCI ROM file.
//
// The tree is <root>/bus/pci/devices/<address>/ with the files vendor, device, class,
// boot_vga and rom. The root is /sys, or TARNELL_SYSFS_ROOT when set (a tree built by the
// tests); a process with more privilege than its caller ignores that variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnell::hw {

constexpr uint16_t kNvidiaVendorId = 0x10DE;

// The most read from a ROM file: the kernel sizes it by the card's ROM window, which is far
// smaller for these cards.
constexpr size_t kMaxCardRomSize = 16u << 20;

// /sys, or TARNELL_SYSFS_ROOT.
std::string SysfsRoot();

struct PciCard {
    std::string address;         // domain:bus:device.function, as the kernel names it
    uint16_t device_id = 0;
    int generation = 0;          // 1, 2, 3 or 0 (not supported), by the device id
    bool boot_vga = false;       // the kernel's boot_vga says 1
    bool rom_readable = false;   // the rom file can be opened to enable and read it
    std::string rom_problem;     // why not, when it cannot
};

// "GeForce 256", "GeForce2", "GeForce3" or "not supported".
std::string CardGenerationName(int generation);

// Every display device (PCI class 0x03) of vendor 0x10DE under root, by address. False with
// why set when the tree's device folder cannot be read.
bool ListGeForceCards(const std::string& root, std::vector<PciCard>* cards, std::string* why);

// "0000:01:00.0" as given (hexadecimal digits in lower case), "01:00.0" with domain 0000
// added; empty when text is not a PCI address.
std::string NormalizePciAddress(const std::string& text);

// A card's rom file held open (from before privileges are dropped, so it can be read after).
class CardRom {
public:
    CardRom() = default;
    ~CardRom();
    CardRom(CardRom&& other) noexcept;
    CardRom& operator=(CardRom&& other) noexcept;
    CardRom(const CardRom&) = delete;
    CardRom& operator=(const CardRom&) = delete;

    // Opens <root>/bus/pci/devices/<address>/rom for enabling and reading. False with why:
    // the system's reason ("No such file or directory", "Permission denied"), "not a ROM file",
    // or, for a process that is root, "the kernel refused to open it (...)".
    bool open(const std::string& root, const std::string& address, std::string* why);
    bool isOpen() const { return fd_ >= 0; }
    // The last open was refused for want of root (the file is root's only, and the process was
    // not root): the one case where starting as root is the remedy.
    bool refusedForWantOfRoot() const { return wantsRoot_; }

    // Enables the ROM, reads it, and disables it again, also when the read failed. False
    // with why set when nothing could be read, or the ROM could not be disabled after. A ROM
    // file larger than kMaxCardRomSize is refused before anything is written to it.
    bool read(std::vector<uint8_t>* bytes, std::string* why) const;

private:
    int fd_ = -1;
    std::string path_;
    bool wantsRoot_ = false;
};

}  // namespace tarnell::hw
