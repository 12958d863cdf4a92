// tarnell --help and --version: answered at once, with exit status 0, without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;

namespace {

// tarnell run with no display at all and no platform chosen for it.
tarnell::fixtures::RunResult RunWithoutDisplay(const std::vector<std::string>& args,
                                               const std::vector<std::string>& env = {}) {
    std::vector<std::string> a{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    a.insert(a.end(), env.begin(), env.end());
    a.push_back(TARNELL_BIN);
    a.insert(a.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/env", a);
}

}  // namespace

TEST(Usage, HelpNamesTheArgumentsTheEnvironmentAndWhereFilesAreLookedFor) {
    TempDir d;
    const auto r = RunWithoutDisplay({"--help"}, {"TARNELL_UIR=" + d.file("panels.uir"), "TARNELL_CPI_DIR=" + d.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Usage: tarnell [c=MHZ] [m=MHZ]", "c=MHZ, C=MHZ", "80 to 400 MHz", "m=MHZ, M=MHZ",
                             "80 to 800 MHz", "TARNELL_SIMULATE=FILE", "TARNELL_SIMULATE_STATE=FILE",
                             "TARNELL_SIMULATE_TRACE=FILE", "TARNELL_SIMULATE_REF", "TARNELL_UIR=FILE",
                             "TARNELL_CPI_DIR=FOLDER", "Exit status"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Where the files are looked for here: the folder named by the variable (there), the
    // panel file it names (not there).
    EXPECT_NE(r.out.find("  " + d.path() + "  (found)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  " + d.file("panels.uir") + "\n"), std::string::npos) << r.out;
}

TEST(Usage, VersionAndHelpWinOverEverythingElse) {
    TempDir d;
    const std::string state = d.file("state");
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const std::vector<Case> cases = {
        {{"--version"}, std::string("Tarnell ") + TARNELL_VERSION},
        {{"c=200", "--version"}, std::string("Tarnell ") + TARNELL_VERSION},
        {{"c=200", "m=166", "--help"}, "Usage: tarnell [c=MHZ] [m=MHZ]"},
        {{"--help", "--version"}, "Usage: tarnell [c=MHZ] [m=MHZ]"},
    };
    for (const Case& c : cases) {
        // A simulated card that would take the clocks: it is not touched, its state not written.
        const auto r = RunWithoutDisplay(c.args, {"TARNELL_SIMULATE=" + std::string(TARNELL_DEMO_IMAGE),
                                                  "TARNELL_SIMULATE_STATE=" + state});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(std::filesystem::exists(state));
    }
    const auto v = RunWithoutDisplay({"--version"});
    EXPECT_NE(v.out.find("GPL-2.0-or-later"), std::string::npos) << v.out;
}

// The answer must reach standard output: on /dev/full or a closed one the run ends with 1 and
// says so (it ended with 0, the answer lost).
TEST(Usage, AnAnswerThatDoesNotReachStandardOutputFails) {
    const bool haveFull = access("/dev/full", W_OK) == 0;
    for (const char* arg : {"--help", "--version"}) {
        for (const std::string redirect : {"> /dev/full", ">&-"}) {
            if (!haveFull && redirect.find("full") != std::string::npos) continue;
            SCOPED_TRACE(std::string(arg) + " " + redirect);
            const auto r = RunProgram("/bin/sh", {"-c", "exec '" + std::string(TARNELL_BIN) + "' " + arg + " " + redirect});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err, std::string("tarnell: standard output: ") +
                                 (redirect == ">&-" ? "it is closed" : "No space left on device") + "\n");
        }
    }
}
