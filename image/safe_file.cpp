/*
 * Reads regular files up to a byte limit, and replaces a file so that its old content stays in
 * place until the new content is complete. A SafeFileWriter runs open, write, commit: open makes a
 * temporary file beside the target, write fills it, and commit syncs it and renames it over the
 * target. A failed write is remembered in failed_, so a later commit refuses and deletes the
 * temporary file. Dropping the writer before commit deletes it too.
 */
#include "image/safe_file.h"

#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnell {

namespace {

std::string Err(const std::string& path, int e) { return path + ": " + std::strerror(e); }

// A bare name gives "." and a file directly under the root gives "/", so appending "/" and a name
// always forms a usable path.
std::string DirOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file that is to be replaced (which may not exist yet).
bool ResolveTarget(const std::string& path, std::string* out, std::string* why) {
    std::string p = path;
    // The hop limit ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        // A path that lstat cannot read also ends the walk as the target; this lets a new file be
        // created, even through a dangling link.
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) {
            *why = Err(p, errno);
            return false;
        }
        buf[n] = 0;
        const std::string link(buf);
        // A relative link counts from the folder holding the link: "/a/l" pointing to "b.rom"
        // becomes "/a/b.rom".
        p = (link.front() == '/') ? link : DirOf(p) + "/" + link;
    }
    *why = path + ": too many levels of symbolic links";
    return false;
}

}  // namespace

// Returns a descriptor the caller must close, or -1 with the reason in why, which may be null.
int OpenRegularForRead(const std::string& path, std::string* why) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (why) *why = Err(path, errno);
        return -1;
    }
    struct stat st{};
    // The type is tested on the open descriptor, so it belongs to the very file that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = path + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A file longer than max is cut to max bytes and still returns true; fileSize lets the caller
// notice. A failed open leaves out untouched, while a read error empties it.
bool ReadFileBytes(const std::string& path, size_t max, std::vector<uint8_t>* out, std::string* why,
                   long long* fileSize) {
    const int fd = OpenRegularForRead(path, why);
    if (fd < 0) return false;
    struct stat st{};
    fstat(fd, &st);
    if (fileSize) *fileSize = static_cast<long long>(st.st_size);
    out->assign(max, 0);
    size_t got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd, out->data() + got, max - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why) *why = Err(path, errno);
            ::close(fd);
            out->clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out->resize(got);
    return true;
}

SafeFileWriter::~SafeFileWriter() { abort(); }

bool SafeFileWriter::open(const std::string& path, std::string* why) {
    abort();
    failed_ = false;
    // A file-size limit must give a failed write, not end the program.
    signal(SIGXFSZ, SIG_IGN);
    if (path.empty()) {
        if (why) *why = "no file name given";
        return false;
    }
    std::string target;
    if (!ResolveTarget(path, &target, why)) return false;
    struct stat st{};
    mode_t mode = 0;
    bool exists = false;
    // When stat fails the target counts as new and gets default permissions further down.
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (why) *why = target + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
            return false;
        }
        exists = true;
        mode = st.st_mode & 07777;
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // "roms/x.rom" gives "roms/.x.rom.tarnell-XXXXXX", and mkstemp fills in the X's in place.
    std::string tmpl = DirOf(target) + "/." + BaseOf(target) + ".tarnell-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        if (why) *why = Err(DirOf(target), errno);
        return false;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (exists) {
        // Owner before mode: changing the owner can clear set-id bits, which fchmod then restores.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) { /* keeping the owner needs privileges */ }
        fchmod(fd, mode);
    } else {
        // The mask can only be read by setting it, so it is put back at once. mkstemp creates the
        // file with 0600; a mask of 022 makes it 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    fd_ = fd;
    target_ = target;
    temp_ = buf.data();
    return true;
}

// Returns the bytes written, fewer than count after an error, or -1 when no file is open.
long SafeFileWriter::write(const void* data, size_t count) {
    if (fd_ < 0) {
        failed_ = true;
        return -1;
    }
    size_t done = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            error_ = Err(temp_, n < 0 ? errno : ENOSPC);
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

bool SafeFileWriter::commit(std::string* why) {
    if (fd_ < 0) {
        if (why) *why = "no file open";
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!failed_ && fsync(fd_) != 0) {
        error_ = Err(temp_, errno);
        failed_ = true;
    }
    if (::close(fd_) != 0 && !failed_) {
        error_ = Err(temp_, errno);
        failed_ = true;
    }
    fd_ = -1;
    if (!failed_ && rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = Err(target_, errno);
        failed_ = true;
    }
    if (failed_) {
        unlink(temp_.c_str());
        temp_.clear();
        if (why) *why = error_.empty() ? "write failed" : error_;
        return false;
    }
    // With the name cleared, a later abort has nothing to unlink.
    temp_.clear();
    // Make the rename itself durable.
    const int dfd = ::open(DirOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so trouble syncing the folder does not fail the
    // commit.
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void SafeFileWriter::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileSafely(const std::string& path, const uint8_t* data, size_t count, std::string* why) {
    SafeFileWriter w;
    if (!w.open(path, why)) return false;
    if (w.write(data, count) != static_cast<long>(count)) {
        std::string e;
        // After a short write, commit only cleans up and hands back the stored reason.
        w.commit(&e);
        if (why) *why = e;
        return false;
    }
    return w.commit(why);
}

}  // namespace tarnell
