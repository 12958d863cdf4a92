#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <grp.h>

#include "base/safe_file.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;
namespace fs = std::filesystem;

namespace {

size_t FilesIn(const std::string& dir) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++n;
    return n;
}

// Runs body in a child process with the given real and effective user and group ids and
// returns its exit status (-1 when it did not exit normally).
template <class F>
int AsUser(uid_t uid, gid_t gid, F body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Turns the kernel's protection of links in sticky folders on while it lives (when root may),
// and puts the setting back afterwards.
class ProtectedLinks {
public:
    ProtectedLinks() {
        was_ = Read();
        if (was_ == "0" && geteuid() == 0) Write("1");
        on_ = Read() != "0" && !Read().empty();
    }
    ~ProtectedLinks() {
        if (was_ == "0" && on_) Write("0");
    }
    bool on() const { return on_; }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
    static std::string Read() {
        std::ifstream f(kPath);
        std::string v;
        f >> v;
        return v;
    }
    static void Write(const char* v) {
        std::ofstream f(kPath);
        f << v;
    }
    std::string was_;
    bool on_ = false;
};

// An access ACL in the kernel's extended-attribute form: the owner, group and other bits,
// named users with their bits, and a mask.
std::vector<char> Acl(unsigned owner, unsigned group, unsigned other, std::vector<std::pair<uint32_t, unsigned>> users,
                      unsigned mask) {
    std::vector<char> v;
    auto put32 = [&](uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(x >> (8 * i))); };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        v.push_back(static_cast<char>(tag));
        v.push_back(static_cast<char>(tag >> 8));
        v.push_back(static_cast<char>(perm));
        v.push_back(static_cast<char>(perm >> 8));
        put32(id);
    };
    put32(2);  // version
    entry(0x01, static_cast<uint16_t>(owner), 0xFFFFFFFF);
    for (auto [uid, perm] : users) entry(0x02, static_cast<uint16_t>(perm), uid);
    entry(0x04, static_cast<uint16_t>(group), 0xFFFFFFFF);
    entry(0x10, static_cast<uint16_t>(mask), 0xFFFFFFFF);
    entry(0x20, static_cast<uint16_t>(other), 0xFFFFFFFF);
    return v;
}

// An extended attribute's value; nullopt when the file has none of that name.
std::optional<std::vector<char>> Attribute(const std::string& path, const char* name) {
    const ssize_t n = getxattr(path.c_str(), name, nullptr, 0);
    if (n < 0) return std::nullopt;
    std::vector<char> v(static_cast<size_t>(n));
    if (getxattr(path.c_str(), name, v.data(), v.size()) != n) return std::nullopt;
    return v;
}

}  // namespace

TEST(SafeFile, ReadingRefusesWhatIsNotARegularFile) {
    TempDir d;
    const std::string fifo = d.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const char* paths[] = {"/dev/null", "/dev/zero", fifo.c_str()};
    std::vector<uint8_t> out;
    for (const char* p : paths) {
        std::string why;
        EXPECT_FALSE(ReadFileBytes(p, 100, &out, &why)) << p;  // and returns at once: no hang
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    }
    std::string why;
    EXPECT_FALSE(ReadFileBytes(d.path(), 100, &out, &why));
    EXPECT_NE(why.find("is a folder"), std::string::npos);
    EXPECT_FALSE(ReadFileBytes(d.file("missing"), 100, &out, &why));
}

TEST(SafeFile, ReadsAtMostMaxBytes) {
    TempDir d;
    ASSERT_TRUE(WriteBytes(d.file("f"), std::vector<uint8_t>(70000, 7)));
    std::vector<uint8_t> out;
    long long size = 0;
    ASSERT_TRUE(ReadFileBytes(d.file("f"), 65536, &out, nullptr, &size));
    EXPECT_EQ(out.size(), 65536u);
    EXPECT_EQ(size, 70000);
}

TEST(SafeFile, ReplacesALongerFileKeepingItsPermissions) {
    TempDir d;
    const std::string f = d.file("image.rom");
    ASSERT_TRUE(WriteBytes(f, std::vector<uint8_t>(5000, 1)));
    ASSERT_EQ(chmod(f.c_str(), 0640), 0);
    const std::vector<uint8_t> data(512, 9);
    std::string why;
    ASSERT_TRUE(WriteFileSafely(f, data.data(), data.size(), &why)) << why;
    EXPECT_EQ(ReadBytes(f), data);
    struct stat st{};
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(d.path()), 1u);  // no temporary file left
}

TEST(SafeFile, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    TempDir d;
    fs::create_directory(d.file("real"));
    const std::string target = d.file("real/image.rom");
    ASSERT_TRUE(WriteBytes(target, {1, 2, 3}));
    const std::string link = d.file("link.rom");
    fs::create_symlink("real/image.rom", link);
    const std::vector<uint8_t> data{4, 5, 6, 7};
    ASSERT_TRUE(WriteFileSafely(link, data.data(), data.size(), nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), data);
}

TEST(SafeFile, AFolderAsTargetIsRefused) {
    TempDir d;
    fs::create_directory(d.file("sub"));
    const uint8_t b = 0;
    std::string why;
    EXPECT_FALSE(WriteFileSafely(d.file("sub"), &b, 1, &why));
    EXPECT_NE(why.find("is a folder"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(d.file("sub")));
}

// A file made read-only is refused, and stays as it was, also for root (whom the kernel lets
// write it): for every way of taking the owner's write away.
TEST(SafeFile, AWriteProtectedFileIsRefusedAlsoForRoot) {
    for (const mode_t mode : {0444, 0400, 0464, 0466, 0000}) {
        SCOPED_TRACE(mode);
        TempDir d;
        const std::string f = d.file("stock.rom");
        ASSERT_TRUE(WriteBytes(f, {1, 2, 3}));
        ASSERT_EQ(chmod(f.c_str(), mode), 0);
        const uint8_t b[4] = {9, 9, 9, 9};
        std::string why;
        EXPECT_FALSE(WriteFileSafely(f, b, sizeof b, &why));
        if (geteuid() == 0) EXPECT_NE(why.find("write-protected"), std::string::npos) << why;
        chmod(f.c_str(), 0644);
        EXPECT_EQ(ReadBytes(f), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(FilesIn(d.path()), 1u);
    }
    // The owner's write bit is what counts for the owner.
    TempDir d;
    const std::string f = d.file("mine.rom");
    ASSERT_TRUE(WriteBytes(f, {1}));
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    const uint8_t b = 7;
    std::string why;
    EXPECT_TRUE(WriteFileSafely(f, &b, 1, &why)) << why;
    EXPECT_EQ(ReadBytes(f), (std::vector<uint8_t>{7}));
}

TEST(SafeFile, AWriteThatFailsLeavesTheOldFileAsItWas) {
    TempDir d;
    const std::string f = d.file("image.rom");
    const std::vector<uint8_t> old(3000, 0x42);
    ASSERT_TRUE(WriteBytes(f, old));
    // In a child under a 1 KiB file-size limit, replace it with 64 KiB.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit lim{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::vector<uint8_t> data(65536, 0x11);
        std::string why;
        _exit(WriteFileSafely(f, data.data(), data.size(), &why) ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));  // not killed by the file-size signal
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadBytes(f), old);
    EXPECT_EQ(FilesIn(d.path()), 1u);
}

TEST(SafeFile, AnAbandonedWriterLeavesNothingBehind) {
    TempDir d;
    {
        SafeFileWriter w;
        ASSERT_TRUE(w.open(d.file("new.rom"), nullptr));
        w.write("abc", 3);
    }
    EXPECT_EQ(FilesIn(d.path()), 0u);
}

TEST(SafeFile, InPlaceAFullDiskRefusesBeforeTheFirstByteChanges) {
    // A real full file system: a small tmpfs, where only root may mount one.
    TempDir d;
    const std::string mnt = d.file("small");
    fs::create_directory(mnt);
    if (geteuid() != 0 || mount("tarnell-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    // A hard-linked file (so it is written in place), then filler up to the last block.
    const std::string f = mnt + "/image.rom", link = mnt + "/other.rom";
    const std::vector<uint8_t> old(4096, 0x42);
    ASSERT_TRUE(WriteBytes(f, old));
    ASSERT_EQ(::link(f.c_str(), link.c_str()), 0);
    {
        std::vector<uint8_t> block(4096, 0x77);
        const int fd = ::open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        ::close(fd);
    }
    const std::vector<uint8_t> data(32768, 0x11);
    SafeFileWriter w;
    std::string why;
    ASSERT_TRUE(w.open(f, &why)) << why;
    EXPECT_TRUE(w.inPlace());
    EXPECT_EQ(w.write(data.data(), data.size()), static_cast<long>(data.size()));
    EXPECT_FALSE(w.commit(&why));
    EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
    EXPECT_EQ(ReadBytes(f), old);
    EXPECT_EQ(ReadBytes(link), old);

    // With room for every byte the same write goes through, into both names.
    fs::remove(mnt + "/filler");
    ASSERT_TRUE(WriteFileSafely(f, data.data(), data.size(), &why)) << why;
    EXPECT_EQ(ReadBytes(link), data);
    EXPECT_EQ(FilesIn(mnt), 2u);
}

// A link is followed as the kernel follows it when protected links are on: in a sticky folder
// everyone may write, only a link of the one saving or of the folder's owner. Each row is
// checked against the kernel itself (an open for writing through the same link by the same
// user) when the setting is on, and the file behind a refused link stays as it was.
TEST(SafeFile, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
    if (geteuid() != 0) GTEST_SKIP() << "links of other users and saves as other users need root";
    const ProtectedLinks protect;
    constexpr uid_t kUser = 47001, kOther = 65534;  // the one saving (when not root); another user
    struct Row {
        const char* row;
        mode_t folderMode;
        uid_t folderOwner, linkOwner, saver;
        bool secondHop;  // the planted link is reached through a link of the saver's own
        bool followed;
    };
    const Row rows[] = {
        {"another user's link in /tmp, root saves", 01777, 0, kOther, 0, false, false},
        {"another user's link in /tmp, a user saves", 01777, 0, kOther, kUser, false, false},
        {"the saver's own link in /tmp", 01777, 0, kUser, kUser, false, true},
        {"the folder owner's link in /tmp", 01777, 0, 0, kUser, false, true},
        {"a link of the sticky folder's owner", 01777, kOther, kOther, 0, false, true},
        {"another user's link, folder not sticky", 0777, 0, kOther, 0, false, true},
        {"another user's link, sticky folder only its group may write", 01775, 0, kOther, 0, false, true},
        {"reached through the saver's own link elsewhere", 01777, 0, kOther, kUser, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        TempDir d;
        chmod(d.path().c_str(), 0755);
        // The victim: a file the saver may write, in a folder of its own.
        const std::string home = d.file("home");
        fs::create_directory(home);
        chown(home.c_str(), r.saver, r.saver);
        const std::string victim = home + "/notes.txt";
        ASSERT_TRUE(WriteBytes(victim, {'n', 'o', 't', 'e', 's'}));
        chown(victim.c_str(), r.saver, r.saver);
        const std::string shared = d.file("shared");
        fs::create_directory(shared);
        chown(shared.c_str(), r.folderOwner, r.folderOwner);
        chmod(shared.c_str(), r.folderMode);
        const std::string planted = shared + "/card.rom";
        fs::create_symlink(victim, planted);
        ASSERT_EQ(lchown(planted.c_str(), r.linkOwner, r.linkOwner), 0);
        std::string chosen = planted;
        if (r.secondHop) {
            chosen = home + "/out.rom";
            fs::create_symlink(planted, chosen);
            ASSERT_EQ(lchown(chosen.c_str(), r.saver, r.saver), 0);
        }
        const std::vector<uint8_t> data(600, 0xA5);
        const int saved = AsUser(r.saver, r.saver, [&] {
            std::string why;
            if (WriteFileSafely(chosen, data.data(), data.size(), &why)) return 0;
            return why.find("not followed") != std::string::npos ? 3 : 4;
        });
        EXPECT_EQ(saved, r.followed ? 0 : 3);
        EXPECT_TRUE(fs::is_symlink(planted));
        EXPECT_EQ(ReadBytes(victim), r.followed ? data : std::vector<uint8_t>({'n', 'o', 't', 'e', 's'}));
        EXPECT_EQ(FilesIn(shared), 1u);
        EXPECT_EQ(FilesIn(home), r.secondHop ? 2u : 1u);
        if (protect.on()) {
            const int kernel = AsUser(r.saver, r.saver, [&] {
                const int fd = ::open(chosen.c_str(), O_WRONLY | O_APPEND);
                if (fd >= 0) ::close(fd);
                return fd >= 0 ? 0 : 3;
            });
            EXPECT_EQ(kernel, r.followed ? 0 : 3) << "the kernel decides otherwise";
        }
    }
    if (!protect.on()) std::printf("fs.protected_symlinks is off and cannot be set: rows not checked against the kernel\n");
}

// A link swapped in for the target after the save found its folder is not followed: the file
// is reached through the folder held open, never by its path again.
TEST(SafeFile, ALinkSwappedInAfterOpenIsNotFollowed) {
    TempDir d;
    const std::string victim = d.file("victim.txt"), target = d.file("card.rom");
    ASSERT_TRUE(WriteBytes(victim, {1, 2, 3}));
    ASSERT_TRUE(WriteBytes(target, {4, 5, 6}));
    SafeFileWriter w;
    std::string why;
    ASSERT_TRUE(w.open(target, &why)) << why;
    fs::remove(target);
    fs::create_symlink(victim, target);
    const uint8_t b[2] = {9, 9};
    EXPECT_EQ(w.write(b, 2), 2);
    EXPECT_TRUE(w.commit(&why)) << why;
    EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{9, 9}));
}

// What the user set on a file survives its replacement: the access control list, the
// extended attributes, the owner's and group's bits, with not one permission wider.
TEST(SafeFile, AReplacedFileKeepsItsAclAndExtendedAttributes) {
    struct Row {
        const char* row;
        mode_t mode;
        std::vector<char> acl;  // empty: none
        bool userAttribute;
    };
    const Row rows[] = {
        {"0640 and read-write for one named user", 0660, Acl(6, 4, 0, {{65534, 6}}, 6), false},
        {"a named user who may only read, group read-write", 0640, Acl(6, 6, 0, {{65534, 4}}, 4), false},
        {"set-group-id folder-like mode with an ACL", 02660, Acl(6, 4, 0, {{65534, 6}}, 6), true},
        {"a user attribute only", 0600, {}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        TempDir d;
        const std::string f = d.file("t.rom");
        ASSERT_TRUE(WriteBytes(f, std::vector<uint8_t>(100, 1)));
        ASSERT_EQ(chmod(f.c_str(), r.mode), 0);
        if (!r.acl.empty() && setxattr(f.c_str(), "system.posix_acl_access", r.acl.data(), r.acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
        if (r.userAttribute && setxattr(f.c_str(), "user.tarnell.note", "kept", 4, 0) != 0)
            GTEST_SKIP() << "this file system keeps no user attribute: " << std::strerror(errno);
        struct stat was{};
        stat(f.c_str(), &was);
        const auto aclBefore = Attribute(f, "system.posix_acl_access");
        const std::vector<uint8_t> data(200, 7);
        SafeFileWriter w;
        std::string why;
        ASSERT_TRUE(w.open(f, &why)) << why;
        EXPECT_FALSE(w.inPlace());  // replaced, not written over
        w.write(data.data(), data.size());
        ASSERT_TRUE(w.commit(&why)) << why;
        EXPECT_EQ(ReadBytes(f), data);
        struct stat now{};
        stat(f.c_str(), &now);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(Attribute(f, "system.posix_acl_access"), aclBefore);
        if (r.userAttribute) { EXPECT_EQ(Attribute(f, "user.tarnell.note"), (std::vector<char>{'k', 'e', 'p', 't'})); }
        EXPECT_EQ(FilesIn(d.path()), 1u);
    }
}

// In a folder with a default ACL, a new file gets what a shell's redirection gives it, and a
// replaced file without an ACL does not take the folder's.
TEST(SafeFile, InAFolderWithADefaultAclFilesGetWhatARedirectionGives) {
    TempDir d;
    const std::string folder = d.file("shared");
    fs::create_directory(folder);
    const std::vector<char> def = Acl(7, 7, 5, {{65534, 7}}, 7);
    if (setxattr(folder.c_str(), "system.posix_acl_default", def.data(), def.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
    const mode_t mask = umask(077);  // a default ACL takes the umask's place
    const std::string shell = folder + "/shell.rom";
    const int fd = ::open(shell.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::vector<uint8_t> data(64, 3);
    std::string why;
    const std::string made = folder + "/new.rom";
    const bool ok = WriteFileSafely(made, data.data(), data.size(), &why);
    umask(mask);
    ASSERT_TRUE(ok) << why;
    struct stat a{}, b{};
    stat(shell.c_str(), &a);
    stat(made.c_str(), &b);
    EXPECT_EQ(b.st_mode, a.st_mode);
    EXPECT_EQ(Attribute(made, "system.posix_acl_access"), Attribute(shell, "system.posix_acl_access"));

    // A file made before the folder had its default ACL keeps having none.
    const std::string plain = folder + "/plain.rom";
    ASSERT_TRUE(WriteBytes(plain, {1}));
    removexattr(plain.c_str(), "system.posix_acl_access");
    chmod(plain.c_str(), 0644);
    ASSERT_TRUE(WriteFileSafely(plain, data.data(), data.size(), &why)) << why;
    struct stat p{};
    stat(plain.c_str(), &p);
    EXPECT_EQ(p.st_mode & 07777, 0644u);
    EXPECT_FALSE(Attribute(plain, "system.posix_acl_access").has_value());
}

// Root is refused only where the owner took their own write bit away; another user's file
// that its owner may write is saved, and keeps its owner.
TEST(SafeFile, RootSavesAnotherUsersWritableFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root passes the kernel's check on another user's file";
    for (const mode_t mode : {0644, 0600, 0200}) {
        SCOPED_TRACE(mode);
        TempDir d;
        const std::string f = d.file("t.rom");
        ASSERT_TRUE(WriteBytes(f, {1, 2}));
        ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(f.c_str(), mode), 0);
        const uint8_t b[3] = {5, 6, 7};
        std::string why;
        EXPECT_TRUE(WriteFileSafely(f, b, 3, &why)) << why;
        EXPECT_EQ(ReadBytes(f), (std::vector<uint8_t>{5, 6, 7}));
        struct stat st{};
        stat(f.c_str(), &st);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    TempDir d;
    const std::string f = d.file("t.rom");
    ASSERT_TRUE(WriteBytes(f, {1, 2}));
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(f.c_str(), 0466), 0);  // the group and others may write, the owner not
    const uint8_t b = 5;
    std::string why;
    EXPECT_FALSE(WriteFileSafely(f, &b, 1, &why));
    EXPECT_NE(why.find("write-protected (mode 0466)"), std::string::npos) << why;
}

namespace {

// A child that saves over (or beside) the target and stops half way, waiting until it is told
// to go on: it reports on `ready` whether its temporary file has no name.
pid_t StartHalfSave(const std::string& path, bool allowUnnamed, int ready, int go) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    AllowUnnamedTemporaryFiles(allowUnnamed);
    SafeFileWriter w;
    std::string why;
    if (!w.open(path, &why)) _exit(5);
    const std::vector<uint8_t> half(20000, 0x11);
    w.write(half.data(), half.size());
    const char state = w.unnamed() ? 'u' : (w.inPlace() ? 'p' : 'n');
    if (::write(ready, &state, 1) != 1) _exit(6);
    char c = 0;
    while (::read(go, &c, 1) < 0 && errno == EINTR) {
    }
    w.write(half.data(), half.size());
    _exit(w.commit(&why) ? 0 : 7);
}

}  // namespace

// A save ended by a signal half way leaves the old file as it was and nothing beside it: the
// temporary file has no name yet. Where it must have one, the signals that end a program wait
// until it is gone, and then act.
TEST(SafeFile, ASignalDuringASaveLeavesNoTemporaryFile) {
    for (const bool existing : {true, false}) {
        for (const int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(existing ? "over a file, " : "a new file, ") + strsignal(sig));
            TempDir d;
            const std::string f = d.file("t.rom");
            const std::vector<uint8_t> old(3000, 0x42);
            if (existing) { ASSERT_TRUE(WriteBytes(f, old)); }
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            const pid_t pid = StartHalfSave(f, true, ready[1], go[0]);
            ASSERT_GT(pid, 0);
            char state = 0;
            ASSERT_EQ(::read(ready[0], &state, 1), 1);
            kill(pid, sig);
            int status = 0;
            waitpid(pid, &status, 0);
            for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
            if (state != 'u') {
                std::printf("this file system makes no unnamed temporary file: the SIGKILL row is not checked\n");
                if (sig == SIGKILL) continue;
            }
            EXPECT_EQ(FilesIn(d.path()), existing ? 1u : 0u);
            if (existing) { EXPECT_EQ(ReadBytes(f), old); }
        }
    }
}

TEST(SafeFile, WithANamedTemporaryFileASignalWaitsUntilItIsGone) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir d;
        const std::string f = d.file("t.rom");
        ASSERT_TRUE(WriteBytes(f, std::vector<uint8_t>(3000, 0x42)));
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t pid = StartHalfSave(f, false, ready[1], go[0]);
        ASSERT_GT(pid, 0);
        char state = 0;
        ASSERT_EQ(::read(ready[0], &state, 1), 1);
        EXPECT_EQ(state, 'n');
        EXPECT_EQ(FilesIn(d.path()), 2u);  // the named temporary file beside the target
        kill(pid, sig);                     // held: the save goes on ...
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        int status = 0;
        waitpid(pid, &status, 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);  // ... and the signal acts after it
        EXPECT_EQ(FilesIn(d.path()), 1u);
        EXPECT_EQ(ReadBytes(f), std::vector<uint8_t>(40000, 0x11));
    }
}

// Every reason names the path as given, once.
TEST(SafeFile, AReasonNamesThePathOnce) {
    TempDir d;
    fs::create_directory(d.file("sub"));
    fs::create_symlink("sub/missing/x.rom", d.file("link.rom"));
    for (const std::string& p : {d.file("missing/x.rom"), d.file("sub"), d.file("sub/"), d.file("link.rom"),
                                 std::string(5000, 'x')}) {
        const uint8_t b = 1;
        std::string why;
        EXPECT_FALSE(WriteFileSafely(p, &b, 1, &why));
        EXPECT_EQ(why.rfind(p + ": ", 0), 0u) << why;
        EXPECT_EQ(why.find(p, 1), std::string::npos) << why;
    }
}

// Files of the kernel's own file systems stand for its state, not for bytes a save could put
// back: they are refused for what they are (not "No space left on device", which a write in place
// into /proc/self/mem gave), and nothing there is written.
TEST(SafeFile, AFileOfTheKernelIsNotOneToReplace) {
    const uint8_t b[4] = {1, 2, 3, 4};
    struct Row {
        std::string path, says;
    };
    const Row rows[] = {
        {"/proc/self/mem", "a file of the kernel's proc file system, not one a save can replace"},
        {"/proc/self/tarnell-new.rom", "in a folder of the kernel's proc file system, where no file can be saved"},
        {"/sys/kernel/uevent_seqnum", "a file of the kernel's sysfs file system, not one a save can replace"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        if (access(r.path.c_str(), F_OK) != 0 && r.path.find("new") == std::string::npos) continue;  // no sysfs here
        std::string why;
        EXPECT_FALSE(WriteFileSafely(r.path, b, sizeof b, &why));
        EXPECT_EQ(why, r.path + ": " + r.says + " (save under a file name on a disk)");
    }
}

// A link of the process table (/dev/stdout, /dev/fd/N, /proc/self/fd/N) stands for an open file; its
// text only describes that file. A pipe there is told as a pipe (the text "pipe:[N]" gave "No such
// file or directory"), a regular file that was deleted is refused (its text "/x (deleted)" made a new
// file of that name), and a regular file still in its folder is replaced as its path would be.
TEST(SafeFile, AnOpenFilesLinkIsFollowedToTheFileItStandsFor) {
    TempDir d;
    const uint8_t b[4] = {1, 2, 3, 4};
    auto link = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string why;
    EXPECT_FALSE(WriteFileSafely(link(p[1]), b, sizeof b, &why));
    EXPECT_EQ(why, link(p[1]) + ": not a regular file (a pipe)");
    ::close(p[0]);
    ::close(p[1]);

    const std::string gone = d.file("gone.rom");
    ASSERT_TRUE(WriteBytes(gone, std::vector<uint8_t>(100, 7)));
    const int fd = ::open(gone.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    EXPECT_FALSE(WriteFileSafely(link(fd), b, sizeof b, &why));
    EXPECT_NE(why.find("no name in a folder any more"), std::string::npos) << why;
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator{}), 0) << "a file was made";
    ::close(fd);

    const std::string kept = d.file("kept.rom");
    ASSERT_TRUE(WriteBytes(kept, std::vector<uint8_t>(100, 7)));
    const int k = ::open(kept.c_str(), O_RDONLY);
    ASSERT_GE(k, 0);
    EXPECT_TRUE(WriteFileSafely(link(k), b, sizeof b, &why)) << why;
    ::close(k);
    EXPECT_EQ(ReadBytes(kept), std::vector<uint8_t>(b, b + sizeof b));
}
