// base/: number text, UTF-8, paths, whole reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;

// The digits are written by hand: the same text as the formatted print they stand for, for
// widths from none to more than the number needs, both cases, values up to 64 bits.
TEST(BaseText, HexDigitsAsPrintfWritesThem) {
    for (uint64_t v : {0ull, 1ull, 0xFull, 0x10ull, 0xABull, 0x1234ull, 0xFFFFull, 0xC0000ull, 0xDEADBEEFull,
                       0x123456789ABCDEFull, 0xFFFFFFFFFFFFFFFFull})
        for (int digits : {0, 1, 2, 4, 8, 17})
            for (bool caps : {true, false}) {
                char want[32];
                std::snprintf(want, sizeof want, caps ? "%0*llX" : "%0*llx", digits, static_cast<unsigned long long>(v));
                EXPECT_EQ(HexDigits(v, digits, caps), want) << v << " " << digits;
            }
}

TEST(BaseText, HexAndMhz) {
    EXPECT_EQ(Hex(0x1A, 4), "0x001A");
    EXPECT_EQ(Hex(0xC0000), "0xC0000");
    EXPECT_EQ(Hex(0), "0x0");
    EXPECT_EQ(Hex(0xFFFFFFFFFFull, 8), "0xFFFFFFFFFF");  // more digits than asked are kept
    EXPECT_EQ(HexDigits(0xABC36207, 8, false), "abc36207");
    EXPECT_EQ(HexDigits(0x1A, 2), "1A");
    EXPECT_EQ(MhzText(200), "200.00");
    EXPECT_EQ(MhzText(166.085), "166.09");
    EXPECT_EQ(MhzText(655.35), "655.35");
    EXPECT_EQ(MhzFromKhz(166088), "166.088");
    EXPECT_EQ(MhzFromKhz(200000), "200.000");
    EXPECT_EQ(MhzFromKhz(4294967295u), "4294967.295");
    EXPECT_EQ(MhzFromKhzShort(200000), "200");
    EXPECT_EQ(MhzFromKhzShort(166088), "166.088");
    EXPECT_EQ(MhzFromKhzShort(183500), "183.5");
    EXPECT_EQ(MhzFromKhzShort(0), "0");
}

TEST(BaseUtf8, EncodesAndDecodesEveryLength) {
    const struct {
        char32_t c;
        std::string bytes;
    } rows[] = {{U'A', "A"}, {0xE4, "\xC3\xA4"}, {0x2554, "\xE2\x95\x94"}, {0x1F600, "\xF0\x9F\x98\x80"},
                {0x7FF, "\xDF\xBF"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<unsigned>(r.c));
        EXPECT_EQ(Utf8Of(r.c), r.bytes);
        std::string s = "x";
        AppendUtf8(&s, r.c);
        EXPECT_EQ(s, "x" + r.bytes);
        const auto* p = reinterpret_cast<const uint8_t*>(r.bytes.data());
        int len = -1;
        EXPECT_EQ(DecodeUtf8(p, p + r.bytes.size(), &len), r.c);
        EXPECT_EQ(len, static_cast<int>(r.bytes.size()));
    }
}

TEST(BaseUtf8, RefusesWhatIsNoCharacter) {
    const std::vector<uint8_t> bad[] = {
        {0x80},                    // a continuation byte alone
        {0xC3},                    // cut off
        {0xE2, 0x95},              // cut off
        {0xC3, 0x41},              // no continuation byte
        {0xC1, 0x81},              // overlong 'A'
        {0xE0, 0x80, 0xAF},        // overlong '/'
        {0xF0, 0x8F, 0xBF, 0xBF},  // overlong U+FFFF
        {0xED, 0xA0, 0x80},        // surrogate
        {0xF4, 0x90, 0x80, 0x80},  // past U+10FFFF
        {0xFF},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(::testing::PrintToString(b));
        int len = -1;
        EXPECT_EQ(DecodeUtf8(b.data(), b.data() + b.size(), &len), 0u);
        EXPECT_EQ(len, 0);
    }
}

TEST(BasePaths, FolderNameJoin) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } rows[] = {{"/a/b/c.rom", "/a/b", "c.rom"}, {"/c.rom", "/", "c.rom"}, {"c.rom", ".", "c.rom"},
                {"a/b/", "a/b", ""}, {"rel/x", "rel", "x"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(FolderOf(r.path), r.folder);
        EXPECT_EQ(FileNameOf(r.path), r.name);
    }
    EXPECT_EQ(FolderOf("c.rom", ""), "");
    EXPECT_EQ(JoinPath("/usr/share", "tarnell"), "/usr/share/tarnell");
    EXPECT_EQ(JoinPath("/usr/share/", "tarnell"), "/usr/share/tarnell");
    EXPECT_EQ(JoinPath("", "tarnell"), "tarnell");
}

// Reads go on until the count is in or the file ends, also where one read gives less (a pipe
// written in pieces); at an offset they leave the file's position alone.
TEST(BaseFiles, ReadFullyCollectsShortReadsAndReadsAtOffsets) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const char* piece : {"abc", "defg", "h"}) {
            if (write(p[1], piece, std::char_traits<char>::length(piece)) < 0) _exit(1);
            usleep(20000);
        }
        _exit(0);
    }
    ::close(p[1]);
    char buf[16] = {};
    int error = -1;
    EXPECT_EQ(ReadFully(p[0], buf, sizeof buf, &error), 8u);  // ends with the writer
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(buf), "abcdefgh");
    ::close(p[0]);
    int status = 0;
    waitpid(child, &status, 0);

    fixtures::TempDir t;
    const std::string f = t.file("f");
    ASSERT_TRUE(fixtures::WriteBytes(f, {'0', '1', '2', '3', '4', '5'}));
    const int fd = ::open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char two[2];
    EXPECT_EQ(ReadFully(fd, two, 2, nullptr, 3), 2u);
    EXPECT_EQ(std::string(two, 2), "34");
    EXPECT_EQ(ReadFully(fd, two, 2, nullptr, 5), 1u);  // the file ends
    EXPECT_EQ(ReadFully(fd, two, 2), 2u);              // the position is still 0
    EXPECT_EQ(std::string(two, 2), "01");
    ::close(fd);

    // A read that fails says why.
    const int dir = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    EXPECT_EQ(ReadFully(dir, two, 2, &error), 0u);
    EXPECT_EQ(error, EISDIR);
    ::close(dir);
}

// Up to max bytes of the file, whatever its size against max and against the room first made
// for it; a file whose size says 0 (as those of /proc do) is read to its end all the same.
TEST(BaseFiles, ReadFileBytesGivesTheFileUpToTheLimit) {
    fixtures::TempDir t;
    for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{10000}}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
        const std::string f = t.file("f" + std::to_string(size));
        ASSERT_TRUE(fixtures::WriteBytes(f, bytes));
        for (size_t max : {size_t{0}, size_t{1}, size_t{100}, size_t{4096}, size_t{9999}, size_t{1} << 20}) {
            std::vector<uint8_t> out = {7, 7, 7};
            std::string why;
            long long told = -1;
            ASSERT_TRUE(ReadFileBytes(f, max, &out, &why, &told)) << why;
            EXPECT_EQ(told, static_cast<long long>(size));
            const std::vector<uint8_t> want(bytes.begin(), bytes.begin() + static_cast<long>(std::min(size, max)));
            EXPECT_EQ(out, want) << "size " << size << " max " << max;
        }
    }
    std::vector<uint8_t> cmdline;
    std::string why;
    ASSERT_TRUE(ReadFileBytes("/proc/self/cmdline", 1 << 20, &cmdline, &why)) << why;
    FILE* in = std::fopen("/proc/self/cmdline", "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> want;
    for (int c; (c = std::fgetc(in)) != EOF;) want.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(cmdline, want);
    std::vector<uint8_t> kept = {1, 2};
    EXPECT_FALSE(ReadFileBytes(t.file("missing"), 100, &kept, &why));
    EXPECT_TRUE(kept.empty());
}
