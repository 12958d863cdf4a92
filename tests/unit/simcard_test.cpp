/*
 * Drives a simulated card in three ways and checks what it then holds. Port tests go through the
 * fixture's installed card, writing words and bytes as a driver would and looking at the registers
 * behind them. State tests turn a card into text and back, directly or through a file. Environment
 * tests build the card from variables, run a few accesses and compare the state file and the
 * trace. The installed ports, the port base and the environment are shared by the whole process,
 * so what a test sets there must not outlast it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "hw/cardregs.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/snapshot.h"
#include "tests/unit/sim_fixture.h"

using namespace tarnell::hw;
using tarnell::fixtures::TempDir;
using tarnell::testing::SimCardTest;

namespace {

using tarnell::fixtures::ReadText;

// Sets environment variables for one scope.
class Env {
public:
    // A null value unsets the name, so a case can be sure that a variable inherited from the shell
    // plays no part.
    Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto [k, v] : vars) {
            names_.push_back(k);
            if (v) setenv(k, v, 1);
            else unsetenv(k);
        }
    }
    // Unsets each name rather than restoring it: a value present before the scope is gone after
    // it.
    ~Env() {
        for (auto* k : names_) unsetenv(k);
    }
private:
    // Holds the pointers, not copies, so the names must outlive the object; the callers pass
    // string literals.
    std::vector<const char*> names_;
};

}  // namespace

TEST(SimCard, NewCardStrapGivesTheReferenceAsked) {
    // Bit 0x40 of the strap register tells the references apart: set for 14318 kHz, clear for
    // 13500.
    EXPECT_EQ(SimCard(14318).reg(kRegStrap) & 0x40, 0x40u);
    EXPECT_EQ(SimCard(13500).reg(kRegStrap) & 0x40, 0u);
    SimCard c;
    EXPECT_EQ(c.misc() & 1, 1);
    EXPECT_EQ(c.reg(0x123456), 0u);
}

class SimPorts : public SimCardTest {};

TEST_F(SimPorts, WordAtTheIndexPortSelectsAndWrites) {
    // The low byte goes to the index port and the high byte to the data port: 0x0538 selects
    // register 0x38 and stores 0x05.
    CVI_outpw(0x3D4, 0x0538);
    EXPECT_EQ(card->crtcIndex(), 0x38);
    EXPECT_EQ(card->crtc(0x38), 0x05);
    EXPECT_EQ(CVI_inpw(0x3D4), 0x0538);
    // The monochrome pair is silent while colour addressing is set.
    CVI_outpw(0x3B4, 0x0738);
    // Had the write to 0x3B4 been taken, the register would now hold 0x07.
    EXPECT_EQ(card->crtc(0x38), 0x05);
    EXPECT_EQ(CVI_inp(0x3B5), 0xFF);
}

TEST_F(SimPorts, ClosedLockHidesTheExtendedRegisters) {
    // The fixture opens the lock, so this case has to close it first.
    card->setUnlocked(false);
    CVI_outpw(0x3D4, 0x0538);
    EXPECT_EQ(card->crtc(0x38), 0x00);
    CVI_outpw(0x3D4, 0x0A13);  // a standard register is always writable
    EXPECT_EQ(card->crtc(0x13), 0x0A);
    // Register 0x1F is the lock itself: it reads 0 while closed and 1 while open, not the byte
    // written. Writing 0x57 opens it and 0x99, as below, closes it.
    CVI_outp(0x3D4, 0x1F);
    EXPECT_EQ(CVI_inp(0x3D5), 0);
    CVI_outp(0x3D5, 0x57);
    EXPECT_EQ(CVI_inp(0x3D5), 1);
    CVI_outpw(0x3D4, 0x0538);
    EXPECT_EQ(card->crtc(0x38), 0x05);
    CVI_outpw(0x3D4, 0x991F);
    EXPECT_FALSE(card->unlocked());
}

TEST_F(SimPorts, WindowWriteTakesEffectWhenItsHighHalfArrives) {
    // Selector 0x03 makes the window take an address: 0x0068 in the high half and 0x0500 in the
    // low half give 0x00680500, the core PLL register.
    CVI_outpw(0x3D4, 0x0338);
    CVI_outpw(0x3D2, 0x0068);
    CVI_outpw(0x3D0, 0x0500);
    CVI_outpw(0x3D4, 0x0738);
    // With the write selector 0x07, the low half is only held. The register must not change until
    // the high half follows, so a writer has to send the low half first.
    CVI_outpw(0x3D0, 0x1234);
    EXPECT_NE(card->reg(kRegCorePll), 0xABCD1234u);
    CVI_outpw(0x3D2, 0xABCD);
    EXPECT_EQ(card->reg(kRegCorePll), 0xABCD1234u);
    CVI_outpw(0x3D4, 0x0538);
    EXPECT_EQ(CVI_inpw(0x3D2), 0xABCD);
    EXPECT_EQ(CVI_inpw(0x3D0), 0x1234);
    CVI_outpw(0x3D4, 0x0038);  // no window
    EXPECT_EQ(CVI_inpw(0x3D0), 0xFFFF);
}

TEST(SimCardState, RoundTripsThroughItsTextFormat) {
    SimCard a(13500);
    a.setMisc(0x66);
    a.setUnlocked(true);
    a.setCrtcIndex(0x38);
    a.setCrtc(0x38, 0x2A);
    a.setWindowAddress(0x00680504);
    a.setWindowData(0xBEEF);
    a.setReg(kRegCorePll, 0xABC36207);
    SimCard b;
    std::string why;
    ASSERT_TRUE(b.parseState(a.formatState(), &why)) << why;
    // Equal texts show only that what the format carries came through; a field left out of it
    // would go unnoticed, hence the direct reads below.
    EXPECT_EQ(b.formatState(), a.formatState());
    EXPECT_EQ(b.misc(), 0x66);
    EXPECT_TRUE(b.unlocked());
    EXPECT_EQ(b.crtc(0x38), 0x2A);
    EXPECT_EQ(b.reg(kRegCorePll), 0xABC36207u);
    EXPECT_EQ(b.reg(kRegStrap) & 0x40, 0u);
    EXPECT_NE(a.formatState().find("reg 00680500 abc36207\n"), std::string::npos);
}

TEST(SimCardState, DamagedTextIsRefusedNamingTheLineAndChangesNothing) {
    // Numbers are hexadecimal, so 167 overflows a byte and 100 is one past the last CRTC index.
    // The others have an unknown lock word, too few or too many fields, an unknown keyword and a
    // value that is no number.
    const char* bad[] = {"misc 167\n", "lock ajar\n", "reg 680500\n", "reg 680500 12 34\n",
                         "# fine\nwobble 1\n", "crtc 100 00\n", "reg 1 xyz\n"};
    for (const char* text : bad) {
        SimCard c;
        const std::string before = c.formatState();
        std::string why;
        EXPECT_FALSE(c.parseState(text, &why)) << text;
        EXPECT_NE(why.find("line "), std::string::npos) << why;
        EXPECT_EQ(c.formatState(), before);
    }
    SimCard c;
    std::string why;
    EXPECT_TRUE(c.parseState("# comment only\n\n  misc 01  # colour\n", &why)) << why;
    EXPECT_EQ(c.misc(), 0x01);
    // Parsing does not merge into the card: with no reg line in the text, even the strap a new
    // card starts with reads 0.
    EXPECT_EQ(c.reg(kRegStrap), 0u);  // the text is the whole state
}

TEST(SimCardEnvironment, StateIsReadAtStartAndWrittenBackTraceIsAppended) {
    TempDir dir;
    const std::string state = dir.file("card.state"), trace = dir.file("trace.txt");
    {
        Env env{{"TARNELL_SIMULATE_STATE", state.c_str()}, {"TARNELL_SIMULATE_TRACE", trace.c_str()},
                {"TARNELL_SIMULATE_REF", "13500"}};
        std::string warnings;
        auto card = MakeSimCardFromEnvironment(&warnings);
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(card->reg(kRegStrap) & 0x40, 0u);  // a new card: the reference asked
        InstallPorts(std::move(card));
        baseport = 0;
        // Finds the port base by reading 0x3CC, which puts the first line, with the value 67, in
        // the trace.
        SetBaseport();
        CVI_outpw(0x3D4, 0x571F);
        WriteCardRegister(kRegMemPll, 0x7A09);
        std::string why;
        ASSERT_TRUE(WriteBackSimulatedCard(&why)) << why;
        InstallPorts(nullptr);
    }
    const std::string lines = ReadText(trace);
    // The two lines are 11 and 15 characters long with their newlines, 26 in all.
    EXPECT_EQ(lines.substr(0, 26), "in8 3cc 67\nout16 3d4 571f\n");
    // Address 0x00680504 is split into 68 and 504; the write selector and the low half of the
    // value follow.
    EXPECT_NE(lines.find("\nout16 3d2 68\nout16 3d0 504\nout16 3d4 738\nout16 3d0 7a09\n"),
              std::string::npos);
    {
        // The next run finds the card as the last one left it; REF only shapes a new card.
        Env env{{"TARNELL_SIMULATE_STATE", state.c_str()}, {"TARNELL_SIMULATE_TRACE", trace.c_str()},
                {"TARNELL_SIMULATE_REF", nullptr}};
        std::string warnings;
        auto card = MakeSimCardFromEnvironment(&warnings);
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(card->reg(kRegMemPll), 0x7A09u);
        EXPECT_EQ(card->reg(kRegStrap) & 0x40, 0u);
        EXPECT_TRUE(card->unlocked());
        // One read, so that the second run adds exactly one line to the trace.
        card->in8(0x3CC);
    }
    EXPECT_EQ(ReadText(trace).substr(0, lines.size()), lines);
    EXPECT_EQ(ReadText(trace).substr(lines.size()), "in8 3cc 67\n");
}

// The state is saved as an image is: a state file reached through a symbolic link stays a link
// and the file it names takes the new state; a file that cannot be replaced keeps what it held.
TEST(SimCardState, SavedThroughTheSafeWriter) {
    TempDir dir;
    const std::string real = dir.file("real.state"), link = dir.file("card.state");
    { std::ofstream(real) << "misc 01\n"; }
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    SimCard card;
    card.setMisc(0x66);
    std::string why;
    ASSERT_TRUE(card.saveStateFile(link, &why)) << why;
    // Renaming a new file onto the path itself would have turned the link into a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(real), card.formatState());

    // A folder as the state path: refused with the writer's reason, nothing left behind.
    const std::string folder = dir.file("sub");
    std::filesystem::create_directory(folder);
    // Cleared so that the text searched below can only come from the refused save.
    why.clear();
    EXPECT_FALSE(card.saveStateFile(folder, &why));
    EXPECT_NE(why.find(folder), std::string::npos) << why;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"card.state", "real.state", "sub"}));  // no temporary file stays
}

TEST(SimCardEnvironment, DamagedStateFileIsKeptAndNotOverwritten) {
    TempDir dir;
    const std::string state = dir.file("card.state");
    { std::ofstream(state) << "reg 680500\n"; }
    Env env{{"TARNELL_SIMULATE_STATE", state.c_str()}, {"TARNELL_SIMULATE_REF", "12000"},
            {"TARNELL_SIMULATE_TRACE", nullptr}};
    std::string warnings;
    auto card = MakeSimCardFromEnvironment(&warnings);
    EXPECT_NE(warnings.find("TARNELL_SIMULATE_STATE"), std::string::npos);
    EXPECT_NE(warnings.find("TARNELL_SIMULATE_REF"), std::string::npos);
    // The refused reference 12000 falls back to the strap of 14318.
    EXPECT_EQ(card->reg(kRegStrap) & 0x40, 0x40u);
    std::string why;
    // Leaving the damaged file alone counts as success, so a caller must not take true to mean
    // that the state was written.
    EXPECT_TRUE(card->writeBack(&why));
    EXPECT_EQ(ReadText(state), "reg 680500\n");
}

// A state path that is no state file: refused at once with the reason (a FIFO is not waited on,
// a device not read without end), a new card used, and the path left as it was at exit.
TEST(SimCardEnvironment, StatePathThatIsNoStateFileIsRefusedAtOnceAndKept) {
    TempDir dir;
    // The big file is a single comment line of 1048577 characters, one over 1 MiB, so its size is
    // the reason for refusal, not its content.
    const std::string fifo = dir.file("fifo"), big = dir.file("big.state");
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that did so
    // would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    { std::ofstream(big) << std::string((1 << 20) + 1, '#'); }
    const struct {
        std::string path;
        const char* says;
    } rows[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.path(), "is a folder"},
        {big, "too large for a state file"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        SimCard probe;
        std::string why;
        EXPECT_FALSE(probe.loadStateFile(r.path, &why));
        EXPECT_NE(why.find(r.says), std::string::npos) << why;

        Env env{{"TARNELL_SIMULATE_STATE", r.path.c_str()}, {"TARNELL_SIMULATE_REF", nullptr},
                {"TARNELL_SIMULATE_TRACE", nullptr}};
        std::string warnings;
        auto card = MakeSimCardFromEnvironment(&warnings);
        EXPECT_NE(warnings.find(r.says), std::string::npos) << warnings;
        // Equal to a fresh card, so nothing of the refused path was taken in.
        EXPECT_EQ(card->formatState(), SimCard().formatState());
        EXPECT_TRUE(card->writeBack(&why));
    }
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    EXPECT_EQ(std::filesystem::file_size(big), (1u << 20) + 1);
}
