// The program without a display: the clocks from the command line are set with none, a
// window that cannot be shown is refused at once with one line, and clocks that were not set
// are reported and end with exit code 1. Run as the built program on the simulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/cardregs.h"
#include "hw/pll.h"
#include "hw/simcard.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"
#include "tests/fixtures/snapshot.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::ReadText;
using tarnell::fixtures::RunResult;
using tarnell::fixtures::TempDir;
namespace hw = tarnell::hw;

namespace {

// A display number nothing listens on.
constexpr const char* kDeadDisplay = "DISPLAY=:4711";

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The lines of text that start with "tarnell: " (the toolkit may add warnings of its own).
std::vector<std::string> OwnLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("tarnell: ", 0) == 0) out.push_back(l);
    return out;
}

class NoDisplay : public ::testing::Test {
protected:
    TempDir dir;
    std::string rom = dir.file("card.rom"), state = dir.file("card.state"), trace = dir.file("trace");

    void SetUp() override { ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(rom)); }

    // Runs tarnell on the simulated card with no display at all, plus env. A program that
    // does not end by itself is stopped (status -1) instead of hanging the test.
    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> e{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                   "TARNELL_SIMULATE_REF", "TARNELL_SIMULATE=" + rom,
                                   "TARNELL_SIMULATE_STATE=" + state, "TARNELL_SIMULATE_TRACE=" + trace};
        e.insert(e.end(), env.begin(), env.end());
        return RunProgram(TARNELL_BIN, args, e, 20);
    }
    hw::SimCard card() {
        hw::SimCard c;
        std::string why;
        EXPECT_TRUE(c.loadStateFile(state, &why)) << why;
        return c;
    }
};

struct Where {
    const char* name;
    std::vector<std::string> env;
};

const Where kNowhere[] = {
    {"nothing set", {}},
    {"a display that does not answer", {kDeadDisplay}},
    {"xcb asked for, its display does not answer", {kDeadDisplay, "QT_QPA_PLATFORM=xcb"}},
    {"a Wayland display that does not answer", {"WAYLAND_DISPLAY=tarnell-no-such-display",
                                                "XDG_SESSION_TYPE=wayland"}},
    {"wayland asked for, no Wayland display", {kDeadDisplay, "QT_QPA_PLATFORM=wayland"}},
    {"a platform without a plugin, then xcb without a display", {"QT_QPA_PLATFORM=bogus;xcb"}},
};

class NoDisplayAnywhere : public NoDisplay, public ::testing::WithParamInterface<Where> {};

}  // namespace

// The window is needed (no clock asked for, or none left after the range check): one line on
// standard error and exit code 1, without touching the card; where a clock was refused for its
// range, that line names the clock, its value and the range instead.
TEST_P(NoDisplayAnywhere, AWindowThatCannotBeShownIsRefusedAtOnce) {
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{}, "tarnell: cannot show the window: no display can be reached ("},
        {{"c=999"}, "tarnell: c=999: the core clock must lie between 80 and 400 MHz; no clock was set\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args, GetParam().env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_EQ(ReadText(trace), "");
    }
}

// The clocks from the command line need no window, so no display either.
TEST_P(NoDisplayAnywhere, ClocksFromTheCommandLineAreSet) {
    const RunResult r = run({"c=200", "m=166"}, GetParam().env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(OwnLines(r.err).empty()) << r.err;
    EXPECT_EQ(card().reg(hw::kRegCorePll), 0x6207u);
    EXPECT_EQ(card().reg(hw::kRegMemPll), 0x740Au);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplayAnywhere, ::testing::ValuesIn(kNowhere),
                         [](const ::testing::TestParamInfo<Where>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// A platform the toolkit has no plugin for (where the toolkit itself would abort, with a stack,
// exit code 134): one line naming it and the platforms installed, exit code 1, before the
// toolkit starts, with or without clocks; the card is not touched.
TEST_F(NoDisplay, APlatformWithoutAPluginIsRefusedInOneLine) {
    const std::string inEnv = "tarnell: QT_QPA_PLATFORM names the platform \"bogus\", for which the toolkit has no "
                              "plugin here; unset QT_QPA_PLATFORM or name an installed platform: ";
    const struct {
        const char* what;
        std::vector<std::string> env, args;
        std::string line;  // how the line starts
    } cases[] = {
        {"QT_QPA_PLATFORM", {"QT_QPA_PLATFORM=bogus"}, {}, inEnv},
        {"with a display named", {kDeadDisplay, "QT_QPA_PLATFORM=bogus"}, {}, inEnv},
        {"with clocks", {"QT_QPA_PLATFORM=bogus"}, {"c=200", "m=166"}, inEnv},
        {"with a clock out of range", {"QT_QPA_PLATFORM=bogus"}, {"c=999"}, inEnv},
        {"a list, with arguments", {"QT_QPA_PLATFORM=bogus:size=10x10;Nonesuch"}, {},
         "tarnell: QT_QPA_PLATFORM names the platforms \"bogus\" and \"Nonesuch\", for which the toolkit has no "
         "plugin here; unset QT_QPA_PLATFORM or name an installed platform: "},
        {"-platform", {}, {"-platform", "bogus"},
         "tarnell: -platform names the platform \"bogus\", for which the toolkit has no plugin here; leave out "
         "-platform or name an installed platform: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(trace.c_str());
        const RunResult r = run(c.args, c.env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        // The platforms installed, among them those the toolkit always has.
        const std::string installed = r.err.substr(std::min(c.line.size(), r.err.size()));
        for (const char* p : {"minimal", "offscreen", "xcb"}) EXPECT_NE(installed.find(p), std::string::npos) << p;
        EXPECT_EQ(ReadText(trace), "");
    }
}

// Platforms with a plugin start as before: the clocks are set on each, named in any case, in a
// list where the first has no display or no plugin.
TEST_F(NoDisplay, PlatformsWithAPluginStartAsBefore) {
    for (const char* platform : {"offscreen", "Offscreen", "minimal", "xcb;offscreen", "bogus;offscreen"}) {
        SCOPED_TRACE(platform);
        std::remove(state.c_str());
        const RunResult r = run({"c=200", "m=166"}, {kDeadDisplay, std::string("QT_QPA_PLATFORM=") + platform});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(OwnLines(r.err).empty()) << r.err;
        EXPECT_EQ(card().reg(hw::kRegCorePll), 0x6207u);
        EXPECT_EQ(card().reg(hw::kRegMemPll), 0x740Au);
    }
}

// Clocks asked for and not set: what was not done and why on standard error, exit code 1,
// and (with no display) the window refused too.
TEST_F(NoDisplay, ClocksNotSetAreReportedWithExitCode1) {
    struct Case {
        const char* what;
        ImageBuilder image;
        std::string stateText;  // the card's registers before the run
        std::vector<std::string> args;
        std::string reason;     // in the first line
    };
    const Case cases[] = {
        {"card not supported", ImageBuilder::GeForce2().device(0x0170).fixChecksum(), "", {"c=200"},
         "is not that of a GeForce 256, GeForce2 or GeForce3"},
        // The core clock is passed through as the card reports it: 0 kHz, a word without a
        // divider, which no synthesizer setting gives.
        {"no coefficients", ImageBuilder::GeForce2().fixChecksum(), "reg 00680500 00004600\n", {"m=166"},
         "No synthesizer setting gives a core clock of 0.000 MHz."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.image.writeFile(rom));
        std::ofstream(state, std::ios::trunc) << c.stateText;
        std::remove(trace.c_str());
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> lines = OwnLines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0].rfind("tarnell: the clocks were not set. ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("tarnell: cannot show the window: ", 0), 0u) << lines[1];
        // Nothing was written: the unsupported card's ports were not touched at all, and the
        // other card's registers are as they were.
        if (c.stateText.empty()) {
            EXPECT_EQ(ReadText(trace), "");
        } else {
            const hw::SimCard after = card();
            EXPECT_EQ(after.reg(hw::kRegCorePll), 0x4600u);
            EXPECT_EQ(after.reg(hw::kRegMemPll), 0u);
            EXPECT_EQ(after.reg(hw::kRegPllSelect), 0u);
        }
    }
}

// With standard output closed, the clock lines printed there must not land in a file the program
// opened meanwhile (they went into the simulated card's trace, taking the free descriptor 1).
TEST_F(NoDisplay, AClosedStandardOutputHandsItsNumberToNoFile) {
    const RunResult r = RunProgram("/bin/sh", {"-c", "exec '" + std::string(TARNELL_BIN) + "' c=200 m=166 >&-"},
                                   {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                    "TARNELL_SIMULATE_REF", "TARNELL_SIMULATE=" + rom, "TARNELL_SIMULATE_STATE=" + state,
                                    "TARNELL_SIMULATE_TRACE=" + trace},
                                   20);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(card().reg(hw::kRegCorePll), 0x6207u);
    std::istringstream in(ReadText(trace));
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines)
        EXPECT_TRUE(l.rfind("in", 0) == 0 || l.rfind("out", 0) == 0) << "in the trace: " << l;
    EXPECT_GT(lines, 0);
}
