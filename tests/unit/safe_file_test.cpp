#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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
