// The physical-memory source: a read it cannot deliver whole fails and says why, and never
// ends the program (a mapped source that ends early once did, with SIGBUS).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "hw/physmem.h"
#include "tests/fixtures/image_builder.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;
namespace hw = tarnell::hw;

namespace {

// A file standing in for /dev/mem: its bytes at their physical addresses, the image at 0xC0000.
bool WriteSource(const std::string& path, off_t size, const std::vector<uint8_t>& image) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0;
    const off_t room = std::max<off_t>(0, std::min<off_t>(size - 0xC0000, static_cast<off_t>(image.size())));
    if (ok && room > 0) ok = pwrite(fd, image.data(), static_cast<size_t>(room), 0xC0000) == room;
    ::close(fd);
    return ok;
}

}  // namespace

TEST(PhysMem, ASourceThatEndsEarlyFailsAndSaysWhere) {
    TempDir d;
    const std::vector<uint8_t> image = ImageBuilder::GeForce2().bytes();  // 32,768 bytes
    struct Case {
        const char* what;
        off_t size;
        bool whole;
        const char* says;
    };
    const Case cases[] = {
        {"ends inside the area, behind the image", 0xC8000, false, "it ends at 0xC8000"},
        {"ends one byte short", 0xCFFFF, false, "it ends at 0xCFFFF"},
        {"ends before the area", 0x1000, false, "it ends at 0xC0000"},
        {"empty", 0, false, "it ends at 0xC0000"},
        {"holds the whole area", 0xD0000, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string src = d.file("mem");
        ASSERT_TRUE(WriteSource(src, c.size, image));
        std::string why;
        auto mem = hw::MakeDevMemPhysMem(&why, src);
        ASSERT_TRUE(mem) << why;
        std::vector<uint8_t> buf(hw::kVideoBiosSize, 0x11);
        const int r = mem->read(hw::kVideoBiosAddress, buf.data(), buf.size());
        if (c.whole) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), buf.begin()));
            EXPECT_EQ(mem->lastError(), "");
            continue;
        }
        EXPECT_LT(r, 0);
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0xFF; }));
        EXPECT_NE(mem->lastError().find(c.says), std::string::npos) << mem->lastError();
        EXPECT_NE(mem->lastError().find(src), std::string::npos) << mem->lastError();
    }
}

// After it is opened, the source is closed and only the video BIOS area stays mapped, read-only:
// nothing wider of physical memory is left to the process.
TEST(PhysMem, OnlyTheVideoBiosAreaStaysMappedReadOnly) {
    TempDir d;
    const std::vector<uint8_t> image = ImageBuilder::GeForce2().bytes();
    const std::string src = d.file("mem");
    ASSERT_TRUE(WriteSource(src, 0x100000, image));
    std::string why;
    auto mem = hw::MakeDevMemPhysMem(&why, src);
    ASSERT_TRUE(mem) << why;

    // No descriptor of the source is open.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), ec).string(), src) << fd.path();
    }
    // One mapping of it: 64 KiB from 0xC0000, readable and nothing else.
    std::ifstream maps("/proc/self/maps");
    int mappings = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(src) == std::string::npos) continue;
        ++mappings;
        unsigned long from = 0, to = 0, offset = 0;
        char perms[5] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lx-%lx %4s %lx", &from, &to, perms, &offset), 4) << line;
        EXPECT_EQ(to - from, hw::kVideoBiosSize) << line;
        EXPECT_EQ(offset, hw::kVideoBiosAddress) << line;
        EXPECT_STREQ(perms, "r--s") << line;
    }
    EXPECT_EQ(mappings, 1);

    // Reads inside the area work; reads that reach outside it fail and say why.
    std::vector<uint8_t> buf(hw::kVideoBiosSize);
    ASSERT_EQ(mem->read(hw::kVideoBiosAddress, buf.data(), buf.size()), 0) << mem->lastError();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buf.begin()));
    EXPECT_EQ(mem->read(0xCFFFF, buf.data(), 1), 0);
    for (const auto& [addr, count] : {std::pair<uint32_t, size_t>{0xBFFFF, 2}, {0xCFFFF, 2}, {0x1000, 16}, {0xD0000, 1}}) {
        EXPECT_LT(mem->read(addr, buf.data(), count), 0) << std::hex << addr;
        EXPECT_NE(mem->lastError().find("only the video BIOS area"), std::string::npos) << mem->lastError();
    }
}
