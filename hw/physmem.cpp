#include "hw/physmem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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
        if (error_.empty()) {
            size_t got = 0;
            while (got < area_.size()) {
                ssize_t n = ::read(fd, area_.data() + got, area_.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0)
                    error_ = "the image file simulated as the card, " + file + ", cannot be read: " +
                             std::strerror(errno);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        }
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
    size_t got = 0;
    while (done == count && got < count) {
        const ssize_t n = ::pread(fd, to + got, count - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == count && got == count;
}

std::string Hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

class DevMemPhysMem final : public PhysMemBackend {
public:
    DevMemPhysMem(int fd, std::string source) : fd_(fd), source_(std::move(source)) {}
    ~DevMemPhysMem() override { ::close(fd_); }
    int read(uint32_t addr, uint8_t* buf, size_t count) override {
        error_.clear();
        // pread first; some kernels only allow a read-only mapping of the legacy area.
        size_t got = 0;
        int readErrno = 0;
        while (got < count) {
            ssize_t n = ::pread(fd_, buf + got, count - got, static_cast<off_t>(addr) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readErrno = errno;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got == count) return 0;
        const long page = sysconf(_SC_PAGESIZE);
        const off_t base = static_cast<off_t>(addr) & ~static_cast<off_t>(page - 1);
        const size_t lead = static_cast<size_t>(addr - base);
        void* m = mmap(nullptr, lead + count, PROT_READ, MAP_SHARED, fd_, base);
        const uint64_t end = static_cast<uint64_t>(addr) + count;
        if (m != MAP_FAILED) {
            bool whole = CopyMappedBytes(static_cast<uint8_t*>(m) + lead, buf, count);
            munmap(m, lead + count);
            // A file's last page maps whole, past its end as zeros: that is no memory either.
            struct stat st{};
            if (whole && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < end)
                whole = false;
            if (whole) return 0;
        }
        error_ = source_ + " cannot deliver " + Hex(addr) + " to " + Hex(end - 1) + ": " +
                 (readErrno ? std::strerror(readErrno)
                            : "it ends at " + Hex(static_cast<uint64_t>(addr) + got));
        std::memset(buf, 0xFF, count);
        return -1;
    }
    const char* name() const override { return "/dev/mem"; }
    std::string lastError() const override { return error_; }

private:
    int fd_;
    std::string source_, error_;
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

int WriteToPhysicalMemory(uint32_t, const void*, size_t) { return -1; }

}  // namespace tarnell::hw
