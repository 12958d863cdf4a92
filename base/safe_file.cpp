#include "base/safe_file.h"

#include "base/paths.h"

#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarnell {

namespace {

std::string Err(const std::string& path, int e) { return path + ": " + std::strerror(e); }

// Whether the file's permission bits let this user write it, read for the class the user
// falls in (owner, group, others). The kernel checks this for an ordinary user; root passes
// the kernel's check whatever the bits say, yet a file its owner made read-only (chmod a-w)
// is one the user protected, and a save must not replace it behind their back.
bool PermissionBitsAllowWriting(const struct stat& st) {
    const uid_t uid = geteuid();
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int n = getgroups(256, groups);
        for (int i = 0; i < n && !inGroup; ++i) inGroup = groups[i] == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

// Follows symbolic links to the file that is to be replaced (which may not exist yet).
bool ResolveTarget(const std::string& path, std::string* out, std::string* why) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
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
        p = (link.front() == '/') ? link : FolderOf(p) + "/" + link;
    }
    *why = path + ": too many levels of symbolic links";
    return false;
}

}  // namespace

SafeFileWriter::~SafeFileWriter() { abort(); }

bool SafeFileWriter::open(const std::string& path, std::string* why) {
    abort();
    failed_ = false;
    inPlace_ = false;
    pending_.clear();
    error_.clear();
    // A file-size limit must give a failed write, not end the program.
    signal(SIGXFSZ, SIG_IGN);
    if (path.empty()) {
        if (why) *why = "no file name given";
        return false;
    }
    std::string target;
    if (!ResolveTarget(path, &target, why)) return false;
    struct stat st{};
    if (stat(target.c_str(), &st) != 0) {
        // A new file: made beside where it will stand.
        std::string tmpl = FolderOf(target) + "/." + FileNameOf(target) + ".tarnell-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const int fd = mkostemp(buf.data(), O_CLOEXEC);
        if (fd < 0) {
            if (why) *why = Err(FolderOf(target), errno);
            return false;
        }
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        fd_ = fd;
        target_ = target;
        temp_ = buf.data();
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = target + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
        return false;
    }
    // A write-protected file stays as it is, also for root, whom the kernel would let write it.
    if (geteuid() == 0 && !PermissionBitsAllowWriting(st)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (why)
            *why = target + ": the file is write-protected (mode " + mode +
                   "); make it writable first (chmod u+w) or save under another name";
        return false;
    }
    // The user must be allowed to write the file itself; the open changes nothing in it.
    const int direct = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (direct < 0) {
        if (why) *why = Err(target, errno);
        return false;
    }
    target_ = target;
    // Other names of the same file would keep the old bytes after a rename.
    bool replace = st.st_nlink <= 1;
    if (replace) {
        std::string tmpl = FolderOf(target) + "/." + FileNameOf(target) + ".tarnell-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const int fd = mkostemp(buf.data(), O_CLOEXEC);
        struct stat made{};
        // The new file must carry the old one's owner and group, or the old file is written.
        replace = fd >= 0 && (fchown(fd, st.st_uid, st.st_gid) == 0 ||
                              (fstat(fd, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid));
        if (replace && fchmod(fd, st.st_mode & 07777) != 0) replace = false;
        if (replace) {
            ::close(direct);
            fd_ = fd;
            temp_ = buf.data();
            return true;
        }
        if (fd >= 0) {
            ::close(fd);
            unlink(buf.data());
        }
    }
    fd_ = direct;
    inPlace_ = true;
    return true;
}

long SafeFileWriter::write(const void* data, size_t count) {
    if (fd_ < 0) {
        failed_ = true;
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    if (inPlace_) {
        // Nothing reaches the file before commit has reserved room for all of it.
        pending_.insert(pending_.end(), p, p + count);
        return static_cast<long>(count);
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = Err(temp_, n < 0 ? errno : ENOSPC);
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

bool SafeFileWriter::commitInPlace() {
    const off_t size = static_cast<off_t>(pending_.size());
    // A file-size limit would cut the write short part way: refuse before the first byte.
    struct rlimit lim{};
    if (getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > lim.rlim_cur) {
        error_ = Err(target_, EFBIG);
        return false;
    }
    // Reserve the blocks of every byte (the file's length stays until the write).
    if (size > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != ENOSYS) {
            error_ = Err(target_, e);
            return false;
        }
        // A file system that cannot reserve: the free space must hold whatever the file
        // does not have allocated yet.
        struct stat st{};
        struct statvfs fs{};
        if (fstat(fd_, &st) != 0 || fstatvfs(fd_, &fs) != 0) {
            error_ = Err(target_, errno);
            return false;
        }
        const unsigned long long have = static_cast<unsigned long long>(st.st_blocks) * 512;
        const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (static_cast<unsigned long long>(size) > have && static_cast<unsigned long long>(size) - have > free) {
            error_ = Err(target_, ENOSPC);
            return false;
        }
    }
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = Err(target_, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd_, size) != 0 || fsync(fd_) != 0) {
        error_ = Err(target_, errno);
        return false;
    }
    return true;
}

bool SafeFileWriter::commit(std::string* why) {
    if (fd_ < 0) {
        if (why) *why = "no file open";
        return false;
    }
    if (inPlace_) {
        const bool ok = !failed_ && commitInPlace();
        if (::close(fd_) != 0 && ok) error_ = Err(target_, errno);
        fd_ = -1;
        pending_.clear();
        failed_ = !ok || !error_.empty();
        if (failed_ && why) *why = error_.empty() ? "write failed" : error_;
        return !failed_;
    }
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
    temp_.clear();
    // Make the rename itself durable.
    const int dfd = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        w.commit(&e);
        if (why) *why = e;
        return false;
    }
    return w.commit(why);
}

}  // namespace tarnell
