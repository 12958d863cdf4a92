/*
 * Moves whole buffers between files and memory, looping until all bytes are through. Both
 * whole-file readers open through OpenRegularForRead, take the size from fstat and then call
 * ReadFully; one fills the caller's buffer, the other grows a vector. WriteFully serves a
 * descriptor the caller already holds. OccupyClosedStandardDescriptors stands apart: it must run
 * before other files are opened, or they could take numbers 0 to 2.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnell {

namespace {

std::string Err(const std::string& path, int e) { return path + ": " + std::strerror(e); }

}  // namespace

size_t ReadFully(int fd, void* buffer, size_t count, int* error, long long offset) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    if (error) *error = 0;
    while (got < count) {
        // pread leaves the file position alone, so the bytes already in are added: from offset 100
        // with 30 read, the next call starts at 130.
        const ssize_t n = offset < 0 ? ::read(fd, p + got, count - got)
                                     : ::pread(fd, p + got, count - got, static_cast<off_t>(offset + static_cast<long long>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && error) *error = errno;
        // Zero means the end of the file and leaves *error at 0, which lets callers tell a short
        // file from a failed read.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

int OpenRegularForRead(const std::string& path, std::string* why) {
    if (path.empty()) {  // an empty argument names no file (not even the current folder)
        if (why) *why = "no file name given (the name is empty)";
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (why) *why = Err(path, errno);
        return -1;
    }
    struct stat st{};
    // Checked on the open descriptor, so the answer holds for the file that will be read even if
    // path is renamed meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = path + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadFileInto(const std::string& path, uint8_t* buffer, size_t max, size_t* got, std::string* why,
                  long long* fileSize, int fill) {
    if (got) *got = 0;
    const int fd = OpenRegularForRead(path, why);
    if (fd < 0) return false;
    struct stat st{};
    fstat(fd, &st);
    if (fileSize) *fileSize = static_cast<long long>(st.st_size);
    if (fill >= 0 && fill <= 0xFF) std::memset(buffer, fill, max);
    int error = 0;
    const size_t n = ReadFully(fd, buffer, max, &error);
    ::close(fd);
    if (error) {
        if (why) *why = Err(path, error);
        return false;
    }
    // A file longer than max still succeeds, cut at max; the caller can notice by comparing
    // *fileSize with max.
    if (got) *got = n;
    return true;
}

bool ReadFileBytes(const std::string& path, size_t max, std::vector<uint8_t>* out, std::string* why,
                   long long* fileSize) {
    out->clear();
    const int fd = OpenRegularForRead(path, why);
    if (fd < 0) return false;
    struct stat st{};
    fstat(fd, &st);
    if (fileSize) *fileSize = static_cast<long long>(st.st_size);
    // Room for the file as its size says and one byte more (to see it end without another
    // read), grown while the file gives more: a small file under a large limit takes no more
    // memory than it needs.
    const size_t told = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    size_t room = std::min(max, told < max ? told + 1 : max);
    if (room == 0 && max > 0) room = std::min<size_t>(max, 4096);
    size_t got = 0;
    int error = 0;
    while (true) {
        out->resize(room);
        got += ReadFully(fd, out->data() + got, room - got, &error);
        // Without an error, ReadFully stops short only at the end of the file. A 10-byte file with
        // max 100 gets room 11, reads 10 and leaves here on the first pass.
        if (error || got < room || room == max) break;
        // Comparing with half of max keeps the doubling from overflowing or passing max: with max
        // 100, 40 grows to 80 and 80 to 100.
        room = room > max / 2 ? max : room * 2;
    }
    ::close(fd);
    if (error) {
        if (why) *why = Err(path, error);
        out->clear();
        return false;
    }
    out->resize(got);
    return true;
}

bool WriteFully(int fd, const void* data, size_t count, const std::string& name, std::string* why) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported instead.
            if (why) *why = Err(name, n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void OccupyClosedStandardDescriptors() {
    static const int kModes[3] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is fd itself, as the lower ones are open by now.
        const int got = ::open("/dev/null", kModes[fd] | O_NOCTTY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            ::close(got);
        }
    }
}

}  // namespace tarnell
