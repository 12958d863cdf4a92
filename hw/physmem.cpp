#include "hw/physmem.h"

#include "hw/privileges.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/text.h"

namespace tarnell::hw {

namespace {

class NoPhysMem final : public PhysMemBackend {
public:
    explicit NoPhysMem(std::string why) : why_(std::move(why)) {}
    int read(uint32_t, uint8_t* buf, size_t count) override {
        std::memset(buf, 0xFF, count);
        return -1;
    }
    const char* name() const override { return "none"; }
    std::string lastError() const override { return why_; }

private:
    std::string why_;
};

class SimulatedPhysMem final : public PhysMemBackend {
public:
    explicit SimulatedPhysMem(const std::string& file) : area_(kVideoBiosSize, 0xFF) {
        int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error_ = "the image file simulated as the card, " + file + ", cannot be read: " + std::strerror(errno);
            return;
        }
        struct stat st{};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            error_ = "the image file simulated as the card, " + file + ", cannot be read: " +
                     (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        int readError = 0;
        if (error_.empty()) ReadFully(fd, area_.data(), area_.size(), &readError);
        if (readError)
            error_ = "the image file simulated as the card, " + file + ", cannot be read: " + std::strerror(readError);
        ::close(fd);
    }
    int read(uint32_t addr, uint8_t* buf, size_t count) override {
        if (!error_.empty()) {
            std::memset(buf, 0xFF, count);
            return -1;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint64_t a = static_cast<uint64_t>(addr) + i;
            buf[i] = (a >= kVideoBiosAddress && a < kVideoBiosAddress + kVideoBiosSize)
                         ? area_[a - kVideoBiosAddress]
                         : 0xFF;
        }
        return 0;
    }
    const char* name() const override { return "simulated"; }
    std::string lastError() const override { return error_; }

private:
    std::vector<uint8_t> area_;
    std::string error_;  // why the file could not be read: every read then fails
};

// Copies count bytes from mapped memory without touching them from user space: a page
// that cannot be read (past the end of a mapped file, or memory the kernel will not hand
// over) makes the kernel's copy fail with EFAULT, where a memcpy would end the program
// with SIGBUS. False when not every byte arrived.
bool CopyMappedBytes(const uint8_t* from, uint8_t* to, size_t count) {
    const int fd = memfd_create("tarnell-physmem", MFD_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, from + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const size_t got = done == count ? ReadFully(fd, to, count, nullptr, 0) : 0;
    ::close(fd);
    return done == count && got == count;
}

// Only the 64 KiB video BIOS area stays reachable. It is mapped read-only while the source is
// open (before privileges are dropped), and the source is closed at once, so nothing wider of
// physical memory is left to this process, nor to code running in it. Where the kernel
// refuses the mapping but lets the area be read, that reading is kept instead.
class DevMemPhysMem final : public PhysMemBackend {
public:
    DevMemPhysMem(int fd, std::string source) : source_(std::move(source)) {
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) sourceEnd_ = static_cast<uint64_t>(st.st_size);
        void* m = mmap(nullptr, kVideoBiosSize, PROT_READ, MAP_SHARED, fd, kVideoBiosAddress);
        if (m != MAP_FAILED) {
            map_ = static_cast<const uint8_t*>(m);
        } else {
            copy_.assign(kVideoBiosSize, 0xFF);
            const size_t got = ReadFully(fd, copy_.data(), copy_.size(), &readErrno_, kVideoBiosAddress);
            sourceEnd_ = std::min<uint64_t>(sourceEnd_, kVideoBiosAddress + got);
        }
        ::close(fd);
    }
    ~DevMemPhysMem() override {
        if (map_) munmap(const_cast<uint8_t*>(map_), kVideoBiosSize);
    }
    int read(uint32_t addr, uint8_t* buf, size_t count) override {
        error_.clear();
        const uint64_t end = static_cast<uint64_t>(addr) + count;
        std::string why;
        if (addr < kVideoBiosAddress || end > kVideoBiosAddress + kVideoBiosSize) {
            why = "only the video BIOS area 0xC0000 to 0xCFFFF is kept";
        } else if (sourceEnd_ < end) {
            why = readErrno_ ? std::strerror(readErrno_)
                             : "it ends at " + Hex(std::clamp<uint64_t>(sourceEnd_, addr, end));
        } else if (!map_) {
            std::memcpy(buf, copy_.data() + (addr - kVideoBiosAddress), count);
            return 0;
        } else if (CopyMappedBytes(map_ + (addr - kVideoBiosAddress), buf, count)) {
            return 0;
        } else {
            why = "its pages cannot be read";
        }
        error_ = source_ + " cannot deliver " + Hex(addr) + " to " + Hex(end - 1) + ": " + why;
        std::memset(buf, 0xFF, count);
        return -1;
    }
    const char* name() const override { return "/dev/mem"; }
    std::string lastError() const override { return error_; }

private:
    std::string source_, error_;
    const uint8_t* map_ = nullptr;
    std::vector<uint8_t> copy_;                    // the area as read, where it cannot be mapped
    uint64_t sourceEnd_ = UINT64_MAX;               // a file source's length
    int readErrno_ = 0;
};

std::unique_ptr<PhysMemBackend>& Slot() {
    static std::unique_ptr<PhysMemBackend> slot = MakeNoPhysMem();
    return slot;
}

}  // namespace

std::unique_ptr<PhysMemBackend> MakeNoPhysMem(const std::string& why) {
    return std::make_unique<NoPhysMem>(why.empty() ? "Tarnell has no access to the card's memory" : why);
}

std::unique_ptr<PhysMemBackend> MakeSimulatedPhysMem(const std::string& imageFile) {
    return std::make_unique<SimulatedPhysMem>(imageFile);
}

std::unique_ptr<PhysMemBackend> MakeDevMemPhysMem(std::string* errorText, const std::string& source) {
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (errorText)
            *errorText = e == ENOENT                ? "this system has no " + source
                         : (e == EACCES || e == EPERM) && HadHardwarePrivilege()
                             ? "the kernel refused to open " + source + " (" + std::strerror(e) + ")"
                         : e == EACCES || e == EPERM ? "Tarnell has no privilege to read " + source +
                                                          " (it needs root or the CAP_SYS_RAWIO capability)"
                                                    : source + " cannot be opened: " + std::strerror(e);
        return nullptr;
    }
    return std::make_unique<DevMemPhysMem>(fd, source);
}

void InstallPhysMem(std::unique_ptr<PhysMemBackend> backend) {
    Slot() = backend ? std::move(backend) : MakeNoPhysMem();
}

PhysMemBackend* CurrentPhysMem() { return Slot().get(); }

int ReadFromPhysicalMemory(uint32_t addr, void* buf, size_t count) {
    return Slot()->read(addr, static_cast<uint8_t*>(buf), count);
}

}  // namespace tarnell::hw
