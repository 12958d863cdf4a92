#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hw/cmdline.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell::hw;

namespace {

ClockRequest Read(std::vector<std::string> args) {
    args.insert(args.begin(), "c=999");  // the program's own path is never examined
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return ReadClockArguments(static_cast<int>(argv.size()), argv.data());
}

struct ArgCase {
    std::vector<std::string> args;
    double core, mem;
};

const ArgCase kArgCases[] = {
    {{}, 0, 0},
    {{"c=200"}, 200, 0},
    {{"m=166"}, 0, 166},
    {{"C=80", "M=800"}, 80, 800},
    {{"c=400"}, 400, 0},
    {{"c=79.99"}, 0, 0},
    {{"c=400.01"}, 0, 0},
    {{"m=800.5"}, 0, 0},
    {{"m=79.999", "c=150"}, 150, 0},
    {{"c=150", "c=999"}, 0, 0},     // the later one replaces, then is out of range
    {{"c=999", "c=150"}, 150, 0},   // the range is checked once, on the final values
    {{"c=abc"}, 0, 0},
    {{"c="}, 0, 0},
    {{"c"}, 0, 0},
    {{"c", "200"}, 0, 0},
    {{"core=200"}, 0, 0},
    {{"x=200", "=200", ""}, 0, 0},
    {{"m=183MHz"}, 0, 183},
    {{"c=150", "c=abc"}, 150, 0},   // no number read: the earlier value stays
    {{"c=nan"}, 0, 0},
    {{"c=inf", "m=-inf"}, 0, 0},
    // A number that can be read replaces the earlier request, then fails the range check.
    {{"c=150", "c=nan"}, 0, 0},
    {{"c=150", "c=inf"}, 0, 0},
    {{"c=150", "c=infinity"}, 0, 0},
    {{"c=150", "C=1e999"}, 0, 0},
    {{"m=166", "m=-nan"}, 0, 0},
    {{"m=166", "M=INF", "c=200"}, 200, 0},
    {{"c=nan", "c=150"}, 150, 0},
    {{"c= 200"}, 200, 0},          // one argument: the conversion skips leading blanks
    {{"c=2e2", "m=1.66e2"}, 200, 166},
    {{"M=183.0005"}, 0, 183.0005},
};

}  // namespace

class CommandLine : public ::testing::TestWithParam<ArgCase> {};

TEST_P(CommandLine, ReadsTheClockArguments) {
    const ArgCase& c = GetParam();
    const ClockRequest r = Read(c.args);
    EXPECT_EQ(r.core_mhz, c.core);
    EXPECT_EQ(r.mem_mhz, c.mem);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kArgCases),
                         [](const ::testing::TestParamInfo<ArgCase>& i) {
                             std::string n = "case" + std::to_string(i.index);
                             for (const auto& a : i.param.args)
                                 for (char ch : a) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(CommandLineNumbers, DecimalPointIsAlwaysAFullStop) {
    // A locale with a decimal comma must not change how 166.5 reads.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    tarnell::fixtures::TempDir dir;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Build the locale for this test when the system has none installed.
        const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") +
                                " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) setenv("LOCPATH", dir.path().c_str(), 1);
        const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        unsetenv("LOCPATH");
        if (!ok) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale really uses a decimal comma
    const ClockRequest r = Read({"m=166.5", "c=200,5"});
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(r.mem_mhz, 166.5);
    EXPECT_EQ(r.core_mhz, 200.0);
}

TEST(CommandLineNumbers, TypedMhzTruncatesAsADecimalNumber) {
    struct { double mhz; uint32_t khz; } cases[] = {
        {128.003, 128003}, {183.0005, 183000}, {166.088, 166088}, {200.0, 200000},
        {80.0, 80000},     {400.0, 400000},    {799.9999, 799999}, {0.001, 1},
        {123.4569, 123456}, {0.0, 0},          {-5.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, std::numeric_limits<uint32_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(TypedMhzToKhz(c.mhz), c.khz) << c.mhz;
    // The plain binary product falls just below for 128.003: the reason for the decimal step.
    EXPECT_EQ(static_cast<uint32_t>(128.003 * 1000.0), 128002u);
}

TEST(CommandLineNumbers, FieldMhzRoundsToTheNearestKhz) {
    struct { double mhz; uint32_t khz; } cases[] = {
        {128.003, 128003}, {166.088, 166088}, {200.0454, 200045}, {200.0456, 200046},
        {0.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldMhzToKhz(c.mhz), c.khz) << c.mhz;
    // Every kHz shown with three decimals comes back as itself.
    for (uint32_t khz = 80000; khz <= 800000; khz += 7) ASSERT_EQ(FieldMhzToKhz(khz / 1000.0), khz);
}

TEST(CommandLineStartup, TheClockNotGivenKeepsItsKhzAsRead) {
    ClockRequest core;
    core.core_mhz = 200.0;
    StartupProgram s = StartupClockProgram(core, 128003, 174997);
    EXPECT_TRUE(s.program);
    EXPECT_EQ(s.core_khz, 200000u);
    EXPECT_EQ(s.mem_khz, 128003u);  // not 128,002 through MHz and back

    ClockRequest mem;
    mem.mem_mhz = 183.0005;
    s = StartupClockProgram(mem, 166088, 128003);
    EXPECT_EQ(s.mem_khz, 183000u);
    EXPECT_EQ(s.core_khz, 128003u);

    s = StartupClockProgram(ClockRequest{}, 166088, 174997);
    EXPECT_FALSE(s.program);
}
