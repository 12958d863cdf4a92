// `cmake --install` into a temporary prefix: the files the package holds, in their places, and
// the installed program finding its panel file and its code page files from that prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

namespace fs = std::filesystem;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;

namespace {

// The installed program, with nothing pointing it at the build or source tree.
tarnell::fixtures::RunResult RunInstalled(const std::string& exe, const std::vector<std::string>& args,
                                          const std::vector<std::string>& env = {}) {
    std::vector<std::string> a{"-u", "TARNELL_UIR", "-u", "TARNELL_CPI_DIR", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    a.insert(a.end(), env.begin(), env.end());
    a.push_back(exe);
    a.insert(a.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/env", a);
}

class Install : public testing::Test {
protected:
    void SetUp() override {
        prefix_ = dir_.file("prefix");
        const auto r = RunProgram(TARNELL_CMAKE, {"--install", TARNELL_BUILD_DIR, "--prefix", prefix_});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    std::string at(const std::string& rel) const { return prefix_ + "/" + rel; }
    TempDir dir_;
    std::string prefix_;
};

}  // namespace

TEST_F(Install, PutsEveryFileInItsPlace) {
    for (const char* f : {"bin/tarnell", "bin/tarnell-cli", "share/tarnell/Tarnell.uir",
                          "share/applications/tarnell.desktop", "share/icons/hicolor/scalable/apps/tarnell.svg",
                          "share/metainfo/tarnell.metainfo.xml", "share/man/man1/tarnell.1.gz",
                          "share/man/man1/tarnell-cli.1.gz", "share/doc/tarnell/copyright",
                          "share/doc/tarnell/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(at(f))) << f;
    // Every shipped code page file, byte for byte, and nothing else in that folder.
    std::vector<std::string> shipped, installed;
    for (const auto& e : fs::directory_iterator(std::string(TARNELL_CPI_DIR)))
        if (e.path().extension() == ".CPI") shipped.push_back(e.path().filename());
    for (const auto& e : fs::directory_iterator(at("share/tarnell/cpi"))) {
        installed.push_back(e.path().filename());
        EXPECT_EQ(tarnell::fixtures::ReadBytes(e.path()),
                  tarnell::fixtures::ReadBytes(std::string(TARNELL_CPI_DIR) + "/" + e.path().filename().string()));
    }
    std::sort(shipped.begin(), shipped.end());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(shipped.size(), 32u);
    EXPECT_EQ(installed, shipped);
    // Directories 0755, files 0644, programs 0755, as a package needs them.
    EXPECT_EQ(fs::status(at("share/tarnell/cpi")).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(at("share/tarnell/Tarnell.uir")).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::status(at("bin/tarnell")).permissions() & fs::perms::all, fs::perms(0755));
}

// The programs go in stripped, as the package holds them: no symbol table, no debug information.
TEST_F(Install, InstallsTheProgramsStrippedAsThePackageHasThem) {
    for (const char* exe : {"bin/tarnell", "bin/tarnell-cli"}) {
        const auto sections = RunProgram("/usr/bin/env", {"LC_ALL=C", "readelf", "-S", "-W", at(exe)});
        ASSERT_EQ(sections.status, 0) << exe << sections.err;
        EXPECT_EQ(sections.out.find(" .symtab "), std::string::npos) << exe;
        EXPECT_EQ(sections.out.find(" .debug_info "), std::string::npos) << exe;
        EXPECT_NE(sections.out.find(" .note.gnu.build-id "), std::string::npos) << exe;
    }
}

TEST_F(Install, TheInstalledProgramFindsItsFilesFromThePrefix) {
    const auto help = RunInstalled(at("bin/tarnell"), {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string real = fs::canonical(prefix_).string();
    EXPECT_NE(help.out.find("  " + real + "/share/tarnell/Tarnell.uir  (found)\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  " + real + "/share/tarnell/cpi  (found)\n"), std::string::npos) << help.out;

    // The installed program loads its windows from the prefix: programming clocks on a
    // simulated card gets through start-up (both windows loaded) and ends with 0.
    const std::vector<std::string> sim = {"QT_QPA_PLATFORM=offscreen",
                                          "TARNELL_SIMULATE=" + std::string(TARNELL_DEMO_IMAGE),
                                          "TARNELL_SIMULATE_STATE=" + dir_.file("state")};
    const auto run = RunInstalled(at("bin/tarnell"), {"c=200", "m=166"}, sim);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir_.file("state")));

    // Without the installed panel file the program stops: it was that file it used.
    if (fs::exists(std::string(TARNELL_CONFIGURED_DATA_DIR) + "/Tarnell.uir")) GTEST_SKIP() << "installed system-wide";
    fs::remove(at("share/tarnell/Tarnell.uir"));
    const auto missing = RunInstalled(at("bin/tarnell"), {"c=200", "m=166"}, sim);
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find("cannot load the main window"), std::string::npos) << missing.err;
}
