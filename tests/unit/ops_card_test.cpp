// The one choice of the card's backends: TARNELL_SIMULATE's image file, else the machine's own,
// else none, which says why on every read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "hw/physmem.h"
#include "hw/ports.h"
#include "ops/card.h"
#include "ops/load.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// Sets TARNELL_SIMULATE (or unsets it for nullptr) for the test's length.
class SimulateEnv {
public:
    explicit SimulateEnv(const char* value) {
        if (const char* old = std::getenv("TARNELL_SIMULATE")) old_ = old, had_ = true;
        if (value) setenv("TARNELL_SIMULATE", value, 1);
        else unsetenv("TARNELL_SIMULATE");
    }
    ~SimulateEnv() {
        if (had_) setenv("TARNELL_SIMULATE", old_.c_str(), 1);
        else unsetenv("TARNELL_SIMULATE");
        hw::InstallPhysMem(nullptr);
        hw::InstallPorts(hw::MakeNoPorts());
    }

private:
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(OpsCard, TheSimulatedCardWhenAnImageFileIsNamed) {
    TempDir d;
    const std::string rom = d.file("card.rom");
    ASSERT_TRUE(ImageBuilder::GeForce2(true).fixChecksum().writeFile(rom));
    SimulateEnv env(rom.c_str());
    EXPECT_TRUE(ops::CardIsSimulated());
    EXPECT_EQ(ops::SimulatedCardImage(), rom);
    EXPECT_EQ(ops::InstallCardMemory().backend, ops::CardBackend::Simulated);
    Image img;
    EXPECT_TRUE(ops::LoadCardImage(img, ops::OnReadFailure::KeepImage).supported());
    const ops::CardPortsChoice ports = ops::InstallCardPorts();
    EXPECT_EQ(ports.backend, ops::CardBackend::Simulated);
    EXPECT_TRUE(hw::CurrentPorts()->hasAccess());
}

// An empty TARNELL_SIMULATE is no simulated card. Where the machine's memory cannot be had, the
// reason is kept: every read of the none backend gives it (not a generic "no access").
TEST(OpsCard, TheMachinesOwnOrNoneWithItsReason) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        SimulateEnv env(value);
        EXPECT_FALSE(ops::CardIsSimulated());
        const ops::CardMemoryChoice mem = ops::InstallCardMemory();
        EXPECT_NE(mem.backend, ops::CardBackend::Simulated);
        if (mem.backend == ops::CardBackend::None) {
            EXPECT_FALSE(mem.why.empty());
            Image img;
            const ops::ImageLoad load = ops::LoadCardImage(img, ops::OnReadFailure::KeepImage);
            EXPECT_FALSE(load.read);
            EXPECT_EQ(load.read_error, mem.why);
        }
        const ops::CardPortsChoice ports = ops::InstallCardPorts();
        EXPECT_NE(ports.backend, ops::CardBackend::Simulated);
        EXPECT_EQ(ports.backend == ops::CardBackend::Linux, hw::CurrentPorts()->hasAccess());
        if (ports.backend == ops::CardBackend::None) {
            EXPECT_FALSE(ports.why.empty());
        }
    }
}

// tarnell-cli tells the same reason the window does when the machine's memory cannot be had.
TEST(OpsCard, TheCliSaysWhyThereIsNoAccess) {
    std::string why;
    if (hw::MakeDevMemPhysMem(&why)) GTEST_SKIP() << "this machine's video BIOS can be read";
    const auto r = fixtures::RunProgram(TARNELL_CLI, {"card", "clocks"}, {"TARNELL_SIMULATE="});
    EXPECT_EQ(r.status, 1);
    // Starting as root is suggested only to a caller that is not root.
    EXPECT_EQ(r.err, "tarnell-cli: no access to the card (" + why + ")" +
                         (geteuid() == 0 ? "; TARNELL_SIMULATE=<image file> gives the simulated card\n"
                                         : "; run as root, or with TARNELL_SIMULATE=<image file> for the simulated card\n"));
}

// A process with more privilege than its caller (here: root started through sudo, as SUDO_UID
// tells) takes no simulated card from the caller, so it never suggests one: it says that the
// variable given was ignored (it suggested setting it, which only gave the same refusal).
TEST(OpsCard, APrivilegedCliSuggestsNoSimulatedCardItWouldIgnore) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, as a start through sudo is";
    std::string why;
    if (hw::MakeDevMemPhysMem(&why)) GTEST_SKIP() << "this machine's video BIOS can be read";
    fixtures::TempDir d;
    ASSERT_TRUE(fixtures::ImageBuilder::GeForce2().fixChecksum().writeFile(d.file("card.rom")));
    const std::vector<std::string> sudo = {"SUDO_UID=65534", "SUDO_GID=65534", "SUDO_USER=nobody"};
    std::vector<std::string> env = sudo;
    env.push_back("TARNELL_SIMULATE=" + d.file("card.rom"));
    const auto given = fixtures::RunProgram(TARNELL_CLI, {"card", "clocks"}, env);
    EXPECT_EQ(given.status, 1);
    EXPECT_EQ(given.err, "tarnell-cli: no access to the card (" + why +
                             "); TARNELL_SIMULATE is ignored by a process with more privilege than its caller (run "
                             "without sudo or the capability for the simulated card)\n");
    env = sudo;
    env.push_back("TARNELL_SIMULATE");
    const auto none = fixtures::RunProgram(TARNELL_CLI, {"card", "clocks"}, env);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "tarnell-cli: no access to the card (" + why + ")\n");
}
