#include "hw/pcicards.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hw/privileges.h"
#include "base/files.h"
#include "image/identify.h"

namespace tarnell::hw {

namespace {

// The first line of a small sysfs file, or empty.
std::string ReadLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char buf[64];
    const size_t n = ReadFully(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n == 0) return {};
    std::string s(buf, static_cast<size_t>(n));
    if (auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
    return s;
}

// "0x10de" and the like; false unless the whole line is one hexadecimal number.
bool ReadHex(const std::string& path, unsigned long* value) {
    const std::string s = ReadLine(path);
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(s.c_str(), &end, 16);
    return errno == 0 && end != s.c_str() && *end == 0;
}

std::string DevicesDir(const std::string& root) { return root + "/bus/pci/devices"; }

// The kernel takes a write of "0" and its line break (two bytes, at offset 0) as "disable";
// any other write enables the ROM.
constexpr char kEnable[] = "1\n";
constexpr char kDisable[] = "0\n";

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string SysfsRoot() {
    const char* env = std::getenv("TARNELL_SYSFS_ROOT");
    if (!env || !*env || RunsWithMorePrivilegeThanCaller()) return "/sys";
    return env;
}

std::string CardGenerationName(int generation) {
    return generation >= 1 && generation <= 3 ? GenerationName(generation) : "not supported";
}

std::string NormalizePciAddress(const std::string& text) {
    // domain:bus:device.function with a domain of 4 to 8 hexadecimal digits, or
    // bus:device.function in domain 0000; bus and device two digits, the function 0 to 7.
    std::string t = text;
    if (t.size() == 7) t = "0000:" + t;
    const size_t n = t.size();
    if (n < 12 || n > 16) return {};
    const size_t colon1 = n - 8, colon2 = n - 5, dot = n - 2;
    if (t[colon1] != ':' || t[colon2] != ':' || t[dot] != '.') return {};
    for (size_t i = 0; i < n; ++i) {
        if (i == colon1 || i == colon2 || i == dot) continue;
        if (!IsHex(t[i])) return {};
        t[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    }
    if (t[n - 1] > '7') return {};
    const std::string device = t.substr(colon2 + 1, 2);
    if (std::strtoul(device.c_str(), nullptr, 16) > 0x1F) return {};
    return t;
}

bool ListGeForceCards(const std::string& root, std::vector<PciCard>* cards, std::string* why) {
    cards->clear();
    const std::string dir = DevicesDir(root);
    DIR* d = opendir(dir.c_str());
    if (!d) {
        if (why) *why = dir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (NormalizePciAddress(name) == name) names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string dev = dir + "/" + name;
        unsigned long vendor = 0, device = 0, cls = 0;
        if (!ReadHex(dev + "/vendor", &vendor) || vendor != kNvidiaVendorId) continue;
        if (!ReadHex(dev + "/class", &cls) || (cls >> 16) != 0x03) continue;  // display devices
        if (!ReadHex(dev + "/device", &device) || device > 0xFFFF) continue;
        PciCard c;
        c.address = name;
        c.device_id = static_cast<uint16_t>(device);
        c.generation = GenerationOf(c.device_id);
        c.boot_vga = ReadLine(dev + "/boot_vga") == "1";
        CardRom rom;
        std::string problem;
        c.rom_readable = rom.open(root, name, &problem);
        if (!c.rom_readable) c.rom_problem = problem;
        cards->push_back(std::move(c));
    }
    return true;
}

CardRom::~CardRom() {
    if (fd_ >= 0) ::close(fd_);
}

CardRom::CardRom(CardRom&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), wantsRoot_(other.wantsRoot_) {
    other.fd_ = -1;
}

CardRom& CardRom::operator=(CardRom&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        wantsRoot_ = other.wantsRoot_;
        other.fd_ = -1;
    }
    return *this;
}

bool CardRom::open(const std::string& root, const std::string& address, std::string* why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_ = DevicesDir(root) + "/" + address + "/rom";
    // O_APPEND: the kernel's file takes every write at the offset given, whatever the flag,
    // while a plain file (a tree the tests build) keeps its bytes and gets the words at its end.
    const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    wantsRoot_ = false;
    if (fd < 0) {
        const int e = errno;
        const bool refused = e == EACCES || e == EPERM;
        wantsRoot_ = refused && geteuid() != 0;
        if (why)
            *why = refused && !wantsRoot_ ? std::string("the kernel refused to open it (") + std::strerror(e) + ")"
                                          : std::strerror(e);
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "not a ROM file";
        return false;
    }
    fd_ = fd;
    return true;
}

bool CardRom::read(std::vector<uint8_t>* bytes, std::string* why) const {
    bytes->clear();
    if (fd_ < 0) {
        if (why) *why = path_ + ": not open";
        return false;
    }
    // The size is the kernel's before the words are written (a plain file then grows by them).
    struct stat st{};
    if (fstat(fd_, &st) != 0) {
        if (why) *why = path_ + ": " + std::strerror(errno);
        return false;
    }
    // A ROM larger than any card's ROM window is not read in part: nothing of it is taken.
    if (st.st_size > static_cast<off_t>(kMaxCardRomSize)) {
        if (why)
            *why = path_ + ": the ROM file holds " + std::to_string(st.st_size) +
                   " bytes, more than the 16 MiB a card's ROM can have";
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size > 0 ? st.st_size : 0);
    if (pwrite(fd_, kEnable, 2, 0) != 2) {
        if (why) *why = path_ + ": the ROM cannot be enabled: " + std::strerror(errno);
        return false;
    }
    bytes->resize(size);
    int readError = 0;
    const size_t got = ReadFully(fd_, bytes->data(), size, &readError, 0);
    bytes->resize(got);
    // Disabled again whatever the read gave.
    int disableError = 0;
    while (pwrite(fd_, kDisable, 2, 0) != 2) {
        if (errno == EINTR) continue;
        disableError = errno ? errno : EIO;
        break;
    }
    if (got == 0 || readError) {
        if (why) *why = path_ + ": the ROM cannot be read: " +
                        (readError ? std::string(std::strerror(readError)) : std::string("the kernel gave no bytes"));
        bytes->clear();
        return false;
    }
    if (disableError) {
        if (why) *why = path_ + ": read, but the ROM cannot be disabled again: " + std::strerror(disableError);
        return false;
    }
    return true;
}

}  // namespace tarnell::hw
