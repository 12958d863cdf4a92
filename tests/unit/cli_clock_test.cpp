// tarnell-cli pll, card clocks and card dump, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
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
using tarnell::fixtures::TempDir;
namespace hw = tarnell::hw;

namespace {

using Result = tarnell::fixtures::RunResult;
using tarnell::fixtures::ReadText;

// Runs tarnell-cli with args under a clean simulation environment plus env.
Result Cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // The bare names, without "=", clear the four simulation variables a developer's shell may
    // have set. The caller's settings come after them, so a test that passes none runs without
    // simulation.
    std::vector<std::string> all = {"TARNELL_SIMULATE", "TARNELL_SIMULATE_STATE", "TARNELL_SIMULATE_TRACE",
                                    "TARNELL_SIMULATE_REF"};
    all.insert(all.end(), env.begin(), env.end());
    return tarnell::fixtures::RunCli(args, all);
}

}  // namespace

// The word holds M in bits 0 to 7, N in bits 8 to 15 and P from bit 16, and the clock is ref * N /
// M, halved P times and cut to whole kHz. 0x6207 is M 7, N 98, P 0: 14318 * 98 / 7 = 200452.
// 0x15807 is M 7, N 88, P 1: 14318 * 88 / 7 / 2 gives 89998.
TEST(CliPll, GivesTheCoefficientsTheWordAndWhatItRunsAt) {
    struct Case {
        std::vector<std::string> args;
        uint32_t request;
        bool memory;
        int ref;
        uint32_t word, khz;
    } cases[] = {
        {{"pll", "200", "--json"}, 200000, false, 14318, 0x6207, 200452},
        {{"pll", "166", "--memory", "--json"}, 166000, true, 14318, 0x740A, 166088},
        {{"pll", "200", "--ref", "13500", "--json"}, 200000, false, 13500, 0xA30B, 200045},
        {{"pll", "183.0005", "--memory", "--ref", "13500", "--json"}, 183000, true, 13500, 0x7A09, 183000},
        {{"pll", "90", "--json"}, 90000, false, 14318, 0x15807, 89998},
        // MHz to kHz as a decimal number: 128.003 is 128,003 kHz.
        {{"pll", "128.003", "--json"}, 128003, false, 14318, 0x7D0E, 127839},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Result r = Cli(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        // M, N and P come from the library, while word and clock are fixed numbers in the table.
        // The program is thus held to the library and the library, through want.word(), to the
        // table.
        const hw::PllCoeffs want = c.memory ? hw::CalcMemPLL(static_cast<int32_t>(c.request), c.ref)
                                            : hw::CalcCorePLL(static_cast<int32_t>(c.request), c.ref);
        EXPECT_EQ(j, nlohmann::json({{"request_khz", c.request}, {"m", want.M}, {"n", want.N},
                                     {"p", want.P}, {"word", c.word}, {"khz", c.khz}}));
        EXPECT_EQ(want.word(), c.word);
    }
    const Result text = Cli({"pll", "200"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("0x00006207"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("200452 kHz"), std::string::npos) << text.out;
}

// Status 2 means the argument is not usable as a clock or reference, status 1 that the clock is
// valid but out of reach. 0.0004 MHz is 0.4 kHz and counts as no clock. For 5000 even N 255 with M
// 1 gives just 14318 * 255 = 3,651,090 kHz.
TEST(CliPll, RefusesWhatIsNotAClock) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"pll", "abc"}, 2},        {{"pll", "0"}, 2},         {{"pll", "-200"}, 2},
        {{"pll", "nan"}, 2},        {{"pll", "200MHz"}, 2},    {{"pll", "0.0004"}, 2},
        {{"pll", "200", "--ref", "12000"}, 2},                  {{"pll"}, 2},
        {{"pll", "5000"}, 1},  // 5,000,000 kHz: no N of 1..255 reaches it
    };
    for (const auto& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        // Nothing may reach stdout on failure, so a script that reads it never takes an error for
        // a result.
        EXPECT_EQ(r.out, "") << c.args.back();
        EXPECT_NE(r.err, "") << c.args.back();
    }
}

// Gives each test its own folder with a GeForce2 image in it. The state path is just a name at
// first: SetUp writes no file there, so a test that wants a card in a certain state has to save
// one before it runs the program.
class CliCard : public ::testing::Test {
protected:
    void SetUp() override {
        rom = dir.file("card.rom");
        state = dir.file("card.state");
        ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(rom));
    }
    // Holds paths, not contents, so a test may rewrite the image or state file between runs and
    // the next run, a new process, sees the new one.
    std::vector<std::string> sim() const {
        return {"TARNELL_SIMULATE=" + rom, "TARNELL_SIMULATE_STATE=" + state};
    }
    TempDir dir;
    std::string rom, state;
};

TEST_F(CliCard, ClocksOfTheSimulatedCard) {
    Result r = Cli({"card", "clocks", "--json"}, sim());
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("reference_khz").get<int>(), 14318);
    EXPECT_EQ(j.at("core_khz").get<uint32_t>(), 174997u);
    EXPECT_EQ(j.at("memory_khz").get<uint32_t>(), 166088u);
    EXPECT_EQ(j.at("timings"), nlohmann::json({0x03222321u, 0x00070209u, 0x00000506u}));

    // The card as a run left it: its words at the 13,500 kHz reference of its strap.
    hw::SimCard card(13500);
    // M 11 and N 163: 13500 * 163 / 11 gives the 200045 kHz expected below. At the 14,318 kHz
    // reference the same word would give another clock, so this also shows that the saved
    // reference is used.
    card.setReg(hw::kRegCorePll, 0xA30B);
    // The low 20 bits are 0x07A09, M 9 and N 122, so 13500 * 122 / 9 = 183000. Taken into P, the
    // upper bits would shift the clock down to nothing.
    card.setReg(hw::kRegMemPll, 0xFFF07A09);  // bits 20..31 are not coefficients
    // The top bit is set so that a timing word printed as a signed number would come out negative
    // and fail.
    card.setReg(hw::kRegTiming2, 0x80000001);
    std::string why;
    // Must come before the next run, which finds the card through this same path in sim().
    ASSERT_TRUE(card.saveStateFile(state, &why)) << why;
    r = Cli({"card", "clocks", "--json"}, sim());
    ASSERT_EQ(r.status, 0) << r.err;
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("reference_khz").get<int>(), 13500);
    EXPECT_EQ(j.at("core_khz").get<uint32_t>(), 200045u);
    EXPECT_EQ(j.at("memory_khz").get<uint32_t>(), 183000u);
    EXPECT_EQ(j.at("timings")[2].get<uint32_t>(), 0x80000001u);

    r = Cli({"card", "clocks"}, sim());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("core clock 200045 kHz (200.045 MHz)"), std::string::npos) << r.out;
}

TEST_F(CliCard, DumpSavesTheImageAtItsOwnSize) {
    const std::string out = dir.file("dump.rom");
    const Result r = Cli({"card", "dump", "-o", out}, sim());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> built = ImageBuilder::GeForce2().fixChecksum().bytes();
    const std::vector<uint8_t> saved = tarnell::fixtures::ReadBytes(out);
    // Byte 2 of the ROM header counts blocks of 512 bytes, so the dump ends there and not at the
    // end of the 64 KiB area. The size is asserted first because std::equal takes its length from
    // saved alone.
    ASSERT_EQ(saved.size(), static_cast<size_t>(built[2]) * 512);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), built.begin()));
}

TEST_F(CliCard, DumpSavesTheCardsBytesUntouched) {
    // Info area 1's size word says 19, pointing at a CR: the decode enlarges it to 21 in its
    // copy. The dump holds the card's bytes, so the size word stays 19 and the checksum right.
    struct Case {
        const char* what;
        ImageBuilder image;
        size_t length;
    };
    std::vector<Case> cases = {
        {"size word the decode enlarges", ImageBuilder::GeForce2().infoArea(tarnell::fixtures::ExampleInfoAreas(), 19),
         32768},
        {"no length in the header: the whole area", ImageBuilder::GeForce2().lengthByte(0), 65536},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed after the builder changed bytes, and before both writeFile and bytes(), so that
        // the file and the expected copy carry the same checksum.
        c.image.fixChecksum();
        // Replaces the image SetUp wrote, at the path sim() already names.
        ASSERT_TRUE(c.image.writeFile(rom));
        const std::string out = dir.file("dump.rom");
        const Result r = Cli({"card", "dump", "-o", out}, sim());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<uint8_t> card = c.image.bytes();
        card.resize(65536, 0xFF);  // the simulated area behind the file reads as 0xFF
        const std::vector<uint8_t> saved = tarnell::fixtures::ReadBytes(out);
        // 32768 is a header length of 64 blocks. With a length byte of 0 the header gives no size,
        // and the dump takes the whole 65536 bytes.
        ASSERT_EQ(saved.size(), c.length);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), card.begin()));
        EXPECT_NE(r.out.find("saved " + std::to_string(c.length) + " bytes"), std::string::npos) << r.out;
    }
}

TEST_F(CliCard, UnsupportedImageIsRefusedAndTouchesNothing) {
    // Id 0x0170 belongs to no supported generation. The checksum is made right again after the
    // change, so the refusal can come from the id and not from a damaged image.
    ASSERT_TRUE(ImageBuilder::GeForce2().device(0x0170).fixChecksum().writeFile(rom));
    const std::string trace = dir.file("trace.txt"), out = dir.file("dump.rom");
    auto env = sim();
    env.push_back("TARNELL_SIMULATE_TRACE=" + trace);
    Result r = Cli({"card", "clocks"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a supported"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The image must be judged before the card is used, so the refused run leaves no entry in the
    // trace.
    EXPECT_EQ(ReadText(trace), "");
    r = Cli({"card", "dump", "-o", out}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a supported"), std::string::npos) << r.err;
    EXPECT_EQ(access(out.c_str(), F_OK), -1);
}

TEST(CliCardAccess, WithoutAccessItSaysSo) {
    // Where /dev/mem can be read, as it often can by root, the program might reach real hardware,
    // and the expected refusal would not come.
    if (access("/dev/mem", R_OK) == 0) GTEST_SKIP() << "this machine grants /dev/mem";
    TempDir d;
    for (const auto& args : {std::vector<std::string>{"card", "clocks"},
                             std::vector<std::string>{"card", "dump", "-o", d.file("x.rom")}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no access"), std::string::npos) << r.err;
    }
    // The refused dump must not leave an output file behind, not even an empty one.
    EXPECT_EQ(access(d.file("x.rom").c_str(), F_OK), -1);
}
