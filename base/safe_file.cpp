#include "base/safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/signal_hold.h"

namespace tarnell {

namespace {

std::atomic<bool> g_allowUnnamed{true};

std::string Err(const std::string& path, int e) { return path + ": " + std::strerror(e); }

// Whether a user other than the owner passes the permission bits for writing: root passes the
// kernel's check whatever the bits say, yet a file its owner made read-only (chmod u-w) is one
// the owner protected, and a save must not replace it behind their back. For anyone else the
// kernel's own check decides.
bool OwnerMayWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// The kernel's rule for following a link when protected links are on (fs.protected_symlinks):
// a link in a sticky folder that everyone may write is followed only by its owner, or when it
// belongs to the folder's owner.
bool LinkMayBeFollowed(const struct stat& folder, const struct stat& link) {
    if (link.st_uid == geteuid()) return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return folder.st_uid == link.st_uid;
}

// Splits path into its folder (".", "/" or the part before the last slash) and its last part.
void Split(const std::string& path, std::string* folder, std::string* name) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// "not a regular file", with what it is instead.
std::string NotRegular(const std::string& path, const struct stat& st) {
    const char* kind = S_ISFIFO(st.st_mode)  ? " (a pipe)"
                       : S_ISSOCK(st.st_mode) ? " (a socket)"
                       : S_ISCHR(st.st_mode)  ? " (a character device)"
                       : S_ISBLK(st.st_mode)  ? " (a block device)"
                                              : "";
    return path + ": not a regular file" + kind;
}

// The name of the kernel's own file system that fd lies on (proc, sysfs, ...), whose files stand
// for the kernel's state (a process's memory, a device's ROM) rather than hold bytes a save could
// replace; null for a file system that stores files.
const char* KernelFileSystem(int fd) {
    struct statfs fs{};
    if (fstatfs(fd, &fs) != 0) return nullptr;
    static const struct {
        unsigned long magic;
        const char* name;
    } kKernel[] = {
        {PROC_SUPER_MAGIC, "proc"},         {SYSFS_MAGIC, "sysfs"},         {DEBUGFS_MAGIC, "debugfs"},
        {TRACEFS_MAGIC, "tracefs"},         {SECURITYFS_MAGIC, "securityfs"}, {SELINUX_MAGIC, "selinuxfs"},
        {SMACK_MAGIC, "smackfs"},           {CGROUP_SUPER_MAGIC, "cgroup"}, {CGROUP2_SUPER_MAGIC, "cgroup2"},
        {EFIVARFS_MAGIC, "efivarfs"},       {PSTOREFS_MAGIC, "pstore"},     {BPF_FS_MAGIC, "bpf"},
    };
    for (const auto& k : kKernel)
        if (static_cast<unsigned long>(fs.f_type) == k.magic) return k.name;
    return nullptr;
}

std::string KernelFileRefusal(const std::string& path, const char* fileSystem, bool exists) {
    return path + (exists ? ": a file of the kernel's " : ": in a folder of the kernel's ") + fileSystem +
           " file system, " + (exists ? "not one a save can replace" : "where no file can be saved") +
           " (save under a file name on a disk)";
}

int CloseKeepingErrno(int fd) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    errno = e;
    return -1;
}

// Where the file to be written stands: its folder (held open) and its name there. Links at the
// last part are followed one by one, each by the kernel's rule, and each relative one from the
// folder it lies in; the folders on the way are the kernel's to resolve.
struct Place {
    int dir = -1;
    std::string name;
    bool exists = false;
    struct stat st {};
};

bool FindPlace(const std::string& path, Place* place, std::string* why) {
    std::string p = path;
    int base = AT_FDCWD;
    for (int hops = 0; hops < 40; ++hops) {
        std::string folder, name;
        Split(p, &folder, &name);
        if (name.empty() || name == "." || name == "..") {
            // A name ending in a slash, or a folder's own name: only a folder can stand there.
            struct stat st{};
            const bool isDir = fstatat(base, p.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
            CloseKeepingErrno(base == AT_FDCWD ? -1 : base);
            *why = isDir ? path + ": is a folder" : Err(path, name.empty() ? ENOTDIR : EISDIR);
            return false;
        }
        const int dir = openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int e = errno;
        if (base != AT_FDCWD) ::close(base);
        if (dir < 0) {
            *why = Err(path, e);
            return false;
        }
        struct stat st{};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                *why = Err(path, errno);
                ::close(dir);
                return false;
            }
            *place = Place{dir, name, false, {}};
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *place = Place{dir, name, true, st};
            return true;
        }
        struct stat dirSt{};
        if (fstat(dir, &dirSt) != 0) {
            *why = Err(path, errno);
            ::close(dir);
            return false;
        }
        if (!LinkMayBeFollowed(dirSt, st)) {
            *why = path + ": a symbolic link that another user made in a folder everyone may write to (a "
                          "sticky folder); it is not followed (save under another name)";
            ::close(dir);
            return false;
        }
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = readlinkat(dir, name.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0) {
            *why = Err(path, n < 0 ? errno : ENOENT);
            ::close(dir);
            return false;
        }
        p.assign(buf.data(), static_cast<size_t>(n));
        if (const char* fsName = KernelFileSystem(dir); fsName && std::strcmp(fsName, "proc") == 0) {
            // A link of the process table (/dev/stdout leads to /proc/self/fd/1) stands for an open
            // file, and its text only describes it: "pipe:[4711]", "/x.rom (deleted)". Only a
            // regular file that the text names still is one to replace.
            struct stat real{}, named{};
            if (fstatat(dir, name.c_str(), &real, 0) != 0) {
                *why = Err(path, errno);
                ::close(dir);
                return false;
            }
            if (!S_ISREG(real.st_mode)) {
                *why = S_ISDIR(real.st_mode) ? path + ": is a folder" : NotRegular(path, real);
                ::close(dir);
                return false;
            }
            if (fstatat(dir, p.c_str(), &named, 0) != 0 || named.st_dev != real.st_dev || named.st_ino != real.st_ino) {
                *why = path + ": the open file it stands for has no name in a folder any more (deleted or moved); "
                              "save under a file name";
                ::close(dir);
                return false;
            }
        }
        base = dir;  // a relative link is read from the folder it lies in
    }
    if (base != AT_FDCWD) ::close(base);
    *why = Err(path, ELOOP);
    return false;
}

// Random letters for a temporary name.
std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[8] = {};
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
        const auto t = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<unsigned char>((t >> (i * 7)) ^ getpid() ^ i);
    }
    std::string s;
    for (unsigned char c : raw) s += kLetters[c % (sizeof kLetters - 1)];
    return s;
}

// A hidden name beside name, for the file while it is not yet in place.
std::string TemporaryName(const std::string& name) {
    const std::string suffix = ".tarnell-" + RandomSuffix();
    if (name.size() + 1 + suffix.size() <= NAME_MAX) return "." + name + suffix;
    return suffix;  // a name near the system's limit: the suffix alone
}

// A new, unnamed file in the folder (O_TMPFILE), or -1 where the file system has none.
int MakeUnnamed(int dir, mode_t mode) {
    if (!g_allowUnnamed.load()) return -1;
    return openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// A new file under a fresh hidden name in the folder.
int MakeNamed(int dir, const std::string& name, mode_t mode, std::string* temp) {
    for (int tries = 0; tries < 100; ++tries) {
        *temp = TemporaryName(name);
        const int fd = openat(dir, temp->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file fd the name in the folder. False (errno set) when that name is taken.
bool Name(int fd, int dir, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
    return linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The names of a file's extended attributes.
std::vector<std::string> AttributeNames(int fd) {
    std::vector<std::string> names;
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size <= 0) return names;
        std::vector<char> buf(static_cast<size_t>(size));
        const ssize_t n = flistxattr(fd, buf.data(), buf.size());
        if (n < 0 && errno == ERANGE) continue;
        if (n < 0) return names;
        for (size_t i = 0; i < static_cast<size_t>(n);) {
            const std::string one(buf.data() + i);
            if (!one.empty()) names.push_back(one);
            i += one.size() + 1;
        }
        return names;
    }
    return names;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>* value) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->assign(static_cast<size_t>(size), 0);
        const ssize_t n = fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (n >= 0) {
            value->resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Makes the new file carry what the old one has: owner and group, permissions, access control
// list and every extended attribute. False when any of it cannot be given (the old file is
// then written in place) or the new file would let anyone do more than the old one did.
bool TakeOver(int from, const struct stat& st, int to) {
    if (fchown(to, st.st_uid, st.st_gid) != 0) {
        struct stat made{};
        if (fstat(to, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid) return false;
    }
    const std::vector<std::string> had = AttributeNames(from);
    // What the folder's default ACL or the system gave the new file, that the old one has not.
    for (const std::string& name : AttributeNames(to)) {
        if (std::find(had.begin(), had.end(), name) != had.end()) continue;
        if (fremovexattr(to, name.c_str()) != 0 && name == kAccessAcl) return false;
    }
    std::vector<char> value;
    for (const std::string& name : had) {
        if (!AttributeValue(from, name, &value) || fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    // The mode last: it brings back a set-group-id bit that the ACL's setting cleared, and
    // sets the ACL's mask to the group bits, which are the old mask.
    if (fchmod(to, st.st_mode & 07777) != 0) return false;
    struct stat made{};
    if (fstat(to, &made) != 0 || made.st_mode != st.st_mode || made.st_uid != st.st_uid || made.st_gid != st.st_gid)
        return false;
    std::vector<char> oldAcl, newAcl;
    const bool oldHas = AttributeValue(from, kAccessAcl, &oldAcl), newHas = AttributeValue(to, kAccessAcl, &newAcl);
    return oldHas == newHas && oldAcl == newAcl;
}

}  // namespace

void AllowUnnamedTemporaryFiles(bool allow) { g_allowUnnamed.store(allow); }

// The signals that end a program wait while a named temporary file exists.
struct SafeFileWriter::Hold {
    SignalHold hold;
};

SafeFileWriter::~SafeFileWriter() { abort(); }

void SafeFileWriter::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    delete hold_;  // the temporary name is gone: a signal held meanwhile acts now
    hold_ = nullptr;
}

bool SafeFileWriter::open(const std::string& path, std::string* why) {
    abort();
    failed_ = inPlace_ = unnamed_ = exists_ = false;
    pending_.clear();
    error_.clear();
    shown_ = path;
    // A file-size limit must give a failed write, not end the program.
    signal(SIGXFSZ, SIG_IGN);
    std::string reason;
    if (!why) why = &reason;
    if (path.empty()) {
        *why = "no file name given";
        return false;
    }
    Place place;
    if (!FindPlace(path, &place, why)) return false;
    dir_ = place.dir;
    name_ = place.name;
    exists_ = place.exists;
    if (const char* fsName = KernelFileSystem(dir_)) {
        *why = KernelFileRefusal(path, fsName, exists_);
        close();
        return false;
    }
    if (!exists_) {
        // A new file: made as a shell's redirection makes it (mode 0666 less the umask, or what
        // the folder's default ACL gives), without a name until it is whole.
        fd_ = MakeUnnamed(dir_, 0666);
        unnamed_ = fd_ >= 0;
        if (!unnamed_) {
            hold_ = new Hold;
            fd_ = MakeNamed(dir_, name_, 0666, &temp_);
        }
        if (fd_ < 0) {
            *why = Err(path, errno);
            close();
            return false;
        }
        return true;
    }
    const struct stat& st = place.st;
    if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? path + ": is a folder" : NotRegular(path, st);
        close();
        return false;
    }
    // The user must be allowed to write the file itself; the open changes nothing in it, and
    // reaches the file in the folder found without following a link put there since.
    const int direct = openat(dir_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    struct stat now{};
    if (direct < 0 || fstat(direct, &now) != 0) {
        *why = Err(path, errno);
        CloseKeepingErrno(direct);
        close();
        return false;
    }
    if (!S_ISREG(now.st_mode)) {
        *why = NotRegular(path, now);
        ::close(direct);
        close();
        return false;
    }
    // A file bound over from the kernel's file systems into an ordinary folder.
    if (const char* fsName = KernelFileSystem(direct)) {
        *why = KernelFileRefusal(path, fsName, true);
        ::close(direct);
        close();
        return false;
    }
    // A file its owner made read-only stays as it is, also for root, whom the kernel lets write it.
    if (geteuid() == 0 && !OwnerMayWrite(now)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(now.st_mode & 07777));
        *why = path + ": the file is write-protected (mode " + mode +
               "); make it writable first (chmod u+w) or save under another name";
        ::close(direct);
        close();
        return false;
    }
    fcntl(direct, F_SETFL, fcntl(direct, F_GETFL) & ~O_NONBLOCK);
    // Other names of the same file would keep the old bytes after a rename.
    if (now.st_nlink <= 1) {
        int fd = MakeUnnamed(dir_, 0600);
        unnamed_ = fd >= 0;
        if (!unnamed_) {
            hold_ = new Hold;
            fd = MakeNamed(dir_, name_, 0600, &temp_);
        }
        if (fd >= 0 && TakeOver(direct, now, fd)) {
            ::close(direct);
            fd_ = fd;
            return true;
        }
        if (fd >= 0) ::close(fd);
        if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
        temp_.clear();
        unnamed_ = false;
        delete hold_;
        hold_ = nullptr;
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
            error_ = Err(shown_, n < 0 ? errno : ENOSPC);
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
        error_ = Err(shown_, EFBIG);
        return false;
    }
    // Reserve the blocks of every byte (the file's length stays until the write).
    if (size > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != ENOSYS) {
            error_ = Err(shown_, e);
            return false;
        }
        // A file system that cannot reserve: the free space must hold whatever the file
        // does not have allocated yet.
        struct stat st{};
        struct statvfs fs{};
        if (fstat(fd_, &st) != 0 || fstatvfs(fd_, &fs) != 0) {
            error_ = Err(shown_, errno);
            return false;
        }
        const unsigned long long have = static_cast<unsigned long long>(st.st_blocks) * 512;
        const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (static_cast<unsigned long long>(size) > have && static_cast<unsigned long long>(size) - have > free) {
            error_ = Err(shown_, ENOSPC);
            return false;
        }
    }
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = Err(shown_, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd_, size) != 0 || fsync(fd_) != 0) {
        error_ = Err(shown_, errno);
        return false;
    }
    return true;
}

bool SafeFileWriter::commitReplacement() {
    if (fsync(fd_) != 0) {
        error_ = Err(shown_, errno);
        return false;
    }
    if (unnamed_) {
        // A new file takes its name at once; an old one is replaced through a temporary name
        // that lives only while the signals are held.
        if (!exists_) {
            if (!Name(fd_, dir_, name_)) {
                error_ = Err(shown_, errno);
                return false;
            }
            return true;
        }
        hold_ = new Hold;
        for (int tries = 0; tries < 100; ++tries) {
            temp_ = TemporaryName(name_);
            if (Name(fd_, dir_, temp_)) break;
            const int e = errno;
            temp_.clear();
            if (e != EEXIST) {
                error_ = Err(shown_, e);
                return false;
            }
        }
        if (temp_.empty()) {
            error_ = Err(shown_, EEXIST);
            return false;
        }
    }
    // A new file must not take the place of one made meanwhile.
    const unsigned flags = exists_ ? 0 : RENAME_NOREPLACE;
    int r = renameat2(dir_, temp_.c_str(), dir_, name_.c_str(), flags);
    if (r != 0 && flags != 0 && errno == EINVAL) r = renameat(dir_, temp_.c_str(), dir_, name_.c_str());
    if (r != 0) {
        error_ = Err(shown_, errno);
        return false;
    }
    temp_.clear();
    return true;
}

bool SafeFileWriter::commit(std::string* why) {
    if (fd_ < 0) {
        if (why) *why = shown_.empty() ? "no file open" : shown_ + ": no file open";
        return false;
    }
    bool ok = !failed_ && (inPlace_ ? commitInPlace() : commitReplacement());
    if (::close(fd_) != 0 && ok) {
        error_ = Err(shown_, errno);
        ok = false;
    }
    fd_ = -1;
    pending_.clear();
    if (ok && !inPlace_) {
        // Make the rename itself durable.
        const int d = openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            fsync(d);
            ::close(d);
        }
    }
    close();
    failed_ = !ok;
    if (failed_ && why) *why = error_.empty() ? shown_ + ": write failed" : error_;
    return ok;
}

void SafeFileWriter::abort() { close(); }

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
