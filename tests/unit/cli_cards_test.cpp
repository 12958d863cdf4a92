// tarnell-cli card list and card dump --pci over a PCI tree built for TARNELL_SYSFS_ROOT.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/pci_tree.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::PciTree;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::RunResult;
using tarnell::fixtures::TempDir;

namespace {

// The variable points the program at the built tree, so the result depends on what a test added
// there and not on the cards of this machine.
RunResult Cli(const PciTree& tree, const std::vector<std::string>& args) {
    return tarnell::fixtures::RunCli(args, {"TARNELL_SYSFS_ROOT=" + tree.root()});
}

// Takes a by value, so the caller's vector keeps its bytes, and appends the characters of b
// without a terminating zero. The dump tests use it for the expected content of a ROM file after
// the enable and disable words were written to it.
std::vector<uint8_t> Plus(std::vector<uint8_t> a, const std::string& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Six functions go in and three must come out: a device is listed when its vendor is 0x10DE and
// the top byte of its class is 0x03, so both 0x030000 and 0x030200 count.
TEST(CliCardList, ListsEveryGeForceDisplayDeviceWithItsGenerationBootCardAndRom) {
    PciTree t;
    const auto rom = ImageBuilder::GeForce2().bytes();
    t.add({"0000:01:00.0", 0x10DE, 0x0110, 0x030000, true, rom});
    t.add({"0000:02:00.0", 0x10DE, 0x0201, 0x030200, std::nullopt, rom});  // a 3D controller
    t.add({"0000:03:00.0", 0x10DE, 0x0322, 0x030000, false, std::nullopt});
    t.add({"0000:03:00.1", 0x10DE, 0x0bea, 0x040300, std::nullopt, std::nullopt});  // its audio function
    t.add({"0000:04:00.0", 0x1002, 0x0110, 0x030000, false, rom});                 // another vendor
    // Id 0x0100 is a GeForce 256 in the range test below, so the class alone must keep this one
    // out. In the same way the 0x1002 device carries the GeForce2 id 0x0110, and the vendor alone
    // must drop it.
    t.add({"0000:00:1f.0", 0x10DE, 0x0100, 0x060100, std::nullopt, std::nullopt});  // a bridge
    const RunResult r = Cli(t, {"card", "list", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 3u) << r.out;
    EXPECT_EQ(j[0]["address"], "0000:01:00.0");
    EXPECT_EQ(j[0]["device_id"], 0x0110);
    EXPECT_EQ(j[0]["generation"], "GeForce2");
    EXPECT_EQ(j[0]["boot_vga"], true);
    EXPECT_EQ(j[0]["rom_readable"], true);
    EXPECT_TRUE(j[0]["rom_problem"].is_null());
    EXPECT_EQ(j[1]["address"], "0000:02:00.0");
    EXPECT_EQ(j[1]["generation"], "GeForce3");
    // This device was added without a boot flag, which must read as false, just like the explicit
    // false of the third card.
    EXPECT_EQ(j[1]["boot_vga"], false);
    EXPECT_EQ(j[1]["rom_readable"], true);
    EXPECT_EQ(j[2]["address"], "0000:03:00.0");
    EXPECT_EQ(j[2]["device_id"], 0x0322);
    // An id outside the known ranges does not hide a card: it stays in the list with this text in
    // place of a generation.
    EXPECT_EQ(j[2]["generation"], "not supported");
    EXPECT_EQ(j[2]["boot_vga"], false);
    EXPECT_EQ(j[2]["rom_readable"], false);
    EXPECT_EQ(j[2]["rom_problem"], "No such file or directory");
    // Listing reads no ROM: the files are as they were.
    EXPECT_EQ(t.romBytes("0000:01:00.0"), rom);

    const RunResult text = Cli(t, {"card", "list"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The spaces are part of the check. The generation fills 15 columns ("GeForce2" and 7 spaces)
    // and the boot mark 10 ("boot VGA" and 2), so a card that is not the boot card shows "not
    // supported" followed by 2 + 10 = 12 spaces.
    EXPECT_NE(text.out.find("0000:01:00.0  device 0x0110  GeForce2       boot VGA  ROM readable\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("0000:03:00.0  device 0x0322  not supported            ROM not readable (No such file "
                            "or directory)\n"),
              std::string::npos)
        << text.out;
}

// Tries the first and last id of each range and the neighbour on either side: 0x0100 to 0x0103,
// 0x0110 to 0x0113, 0x0150 to 0x0153 and 0x0200 to 0x0203. A bound moved by one therefore fails a
// case.
TEST(CliCardList, GenerationsFollowTheDeviceIdRanges) {
    const struct {
        uint16_t id;
        const char* generation;
    } cases[] = {
        {0x00FF, "not supported"}, {0x0100, "GeForce 256"}, {0x0103, "GeForce 256"}, {0x0104, "not supported"},
        {0x010F, "not supported"}, {0x0110, "GeForce2"},    {0x0113, "GeForce2"},    {0x0114, "not supported"},
        {0x014F, "not supported"}, {0x0150, "GeForce2"},    {0x0153, "GeForce2"},    {0x0154, "not supported"},
        {0x01FF, "not supported"}, {0x0200, "GeForce3"},    {0x0203, "GeForce3"},    {0x0204, "not supported"},
    };
    PciTree t;
    int bus = 1;
    for (const auto& c : cases) {
        char address[16];
        // The bus is written as two hex digits, so the 16 cards sit at 01 to 10 and their
        // addresses sort as text in the order of the table. The checks below rely on that order
        // when they compare j[i] with cases[i].
        std::snprintf(address, sizeof address, "0000:%02x:00.0", bus++);
        t.add({address, 0x10DE, c.id, 0x030000, std::nullopt, std::nullopt});
    }
    const RunResult r = Cli(t, {"card", "list", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(j[i]["device_id"], cases[i].id);
        EXPECT_EQ(j[i]["generation"], cases[i].generation);
    }
}

// A tree that can be read but holds no card is a normal answer with status 0: an empty array as
// JSON, a sentence as text. A root without the PCI folders is an error with status 2.
TEST(CliCardList, NoCardsAndNoTree) {
    PciTree t;
    RunResult r = Cli(t, {"card", "list", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::array());
    r = Cli(t, {"card", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("no display device of vendor 0x10DE"), std::string::npos) << r.out;

    TempDir empty;
    r = RunProgram(TARNELL_CLI, {"card", "list"}, {"TARNELL_SYSFS_ROOT=" + empty.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the PCI devices"), std::string::npos) << r.err;
}

// The ROM file is enabled ("1"), read and disabled ("0") again; on the plain file of the test
// tree the two words land at its end, in that order, and its bytes stay as they were.
TEST(CliCardDumpPci, SavesTheRomReadThroughTheKernelsRomFile) {
    PciTree t;
    const auto rom = ImageBuilder::GeForce3().bytes();
    t.add({"0000:02:00.0", 0x10DE, 0x0200, 0x030000, false, rom});
    TempDir d;
    // The short form leaves out the domain, which then counts as 0000. The third pass repeats the
    // first address, and the passes share one output file, so a later dump must replace an earlier
    // one.
    for (const std::string address : {"0000:02:00.0", "02:00.0", "0000:02:00.0"}) {
        SCOPED_TRACE(address);
        const auto before = t.romBytes("0000:02:00.0");
        const RunResult r = Cli(t, {"card", "dump", "--pci", address, "-o", d.file("card.rom")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The saved file must equal the ROM alone, although the word "1" already stands at the end
        // of the test file when it is read.
        EXPECT_EQ(tarnell::fixtures::ReadBytes(d.file("card.rom")), rom);
        EXPECT_EQ(t.romBytes("0000:02:00.0"), Plus(before, "1\n0\n"));
        // The message names the card by its full address, also in the pass that gave the short
        // one.
        EXPECT_NE(r.out.find("saved " + std::to_string(rom.size()) + " bytes of the ROM of card 0000:02:00.0 (GeForce3)"),
                  std::string::npos)
            << r.out;
        // The next read starts from a ROM of the original size again.
        std::filesystem::resize_file(t.romPath("0000:02:00.0"), rom.size());
    }
}

TEST(CliCardDumpPci, AFailedReadStillDisablesTheRomAndSavesNothing) {
    PciTree t;
    // An empty vector makes a ROM file of zero bytes, unlike std::nullopt, which makes no file.
    // Opening and enabling therefore succeed, and the failure comes from the read.
    t.add({"0000:01:00.0", 0x10DE, 0x0110, 0x030000, true, std::vector<uint8_t>{}});  // the kernel gives nothing
    TempDir d;
    const RunResult r = Cli(t, {"card", "dump", "--pci", "0000:01:00.0", "-o", d.file("card.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the ROM cannot be read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was saved"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("card.rom")));
    // The file began empty, so these four bytes are exactly what the program wrote: the disabling
    // "0" must follow even though the read gave nothing.
    EXPECT_EQ(t.romBytes("0000:01:00.0"), Plus({}, "1\n0\n"));
}

// Status 2 is for an argument that does not have the form of an address, status 1 for a proper
// address where no ROM can be had. 0000:01:00.8 falls under the first, because a PCI function
// number runs from 0 to 7.
TEST(CliCardDumpPci, RefusesWhatIsNotAGeForceCardsRom) {
    PciTree t;
    const auto rom = ImageBuilder::GeForce2().bytes();
    t.add({"0000:01:00.0", 0x10DE, 0x0110, 0x030000, true, std::nullopt});  // no rom file
    t.add({"0000:01:00.1", 0x10DE, 0x0bea, 0x040300, std::nullopt, rom});   // not a display device
    t.add({"0000:04:00.0", 0x1002, 0x0110, 0x030000, false, rom});          // another vendor
    TempDir d;
    const struct {
        std::string address;
        int status;
        const char* says;
    } cases[] = {
        {"0000:01:00.0", 1, "cannot be opened"},
        {"0000:01:00.1", 1, "no display device of vendor 0x10DE at 0000:01:00.1"},
        {"0000:04:00.0", 1, "no display device of vendor 0x10DE at 0000:04:00.0"},
        {"0000:09:00.0", 1, "no display device of vendor 0x10DE at 0000:09:00.0"},
        {"../../../etc", 2, "is not a PCI address"},
        {"0000:01:00.8", 2, "is not a PCI address"},
        {"", 2, "is not a PCI address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const RunResult r = Cli(t, {"card", "dump", "--pci", c.address, "-o", d.file("card.rom")});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.file("card.rom")));
    }
    // Unchanged bytes show that the device was turned down before anything was written to its ROM
    // file; an enabled one would have gained "1\n0\n".
    EXPECT_EQ(t.romBytes("0000:01:00.1"), rom);
    EXPECT_EQ(t.romBytes("0000:04:00.0"), rom);
}

// A ROM file larger than any card's ROM (16 MiB) is refused whole: exit code 1, nothing saved,
// and the ROM not even enabled. One of exactly 16 MiB is saved.
TEST(CliCardDumpPci, ARomOver16MiBIsRefusedAndNothingSaved) {
    PciTree t;
    // 16 << 20 is 16,777,216, so the first card's ROM is 16,777,217 bytes, the number the message
    // must give. The 0x55 filling is no valid ROM header, yet the second card's dump must succeed:
    // size is what decides here.
    constexpr size_t kMiB16 = 16u << 20;
    t.add({"0000:01:00.0", 0x10DE, 0x0110, 0x030000, true, std::vector<uint8_t>(kMiB16 + 1, 0x55)});
    t.add({"0000:02:00.0", 0x10DE, 0x0110, 0x030000, false, std::vector<uint8_t>(kMiB16, 0x55)});
    TempDir d;
    RunResult r = Cli(t, {"card", "dump", "--pci", "0000:01:00.0", "-o", d.file("card.rom")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("holds 16777217 bytes, more than the 16 MiB a card's ROM can have"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was saved"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.file("card.rom")));
    // An enabling word would have made the file longer, so the unchanged size proves that none was
    // written.
    EXPECT_EQ(t.romBytes("0000:01:00.0").size(), kMiB16 + 1);
    r = Cli(t, {"card", "dump", "--pci", "0000:02:00.0", "-o", d.file("card.rom")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(d.file("card.rom")), kMiB16);
}

// "run as root" is said only where the want of root kept the ROM file closed: not to root, and
// not when the file is missing or is no ROM file.
TEST(CliCardDumpPci, RunAsRootOnlyForWantOfRoot) {
    // Root can run the program both as itself and as nobody, while an ordinary user cannot switch
    // to another account.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the run without root is taken as nobody";
    PciTree t;
    // Nobody must be able to enter the tree. Otherwise the missing ROM file would also be reported
    // as "Permission denied" and the case without a hint would fail.
    chmod(t.root().c_str(), 0755);
    const auto rom = ImageBuilder::GeForce2().bytes();
    t.add({"0000:01:00.0", 0x10DE, 0x0110, 0x030000, true, std::nullopt});  // no rom file
    t.add({"0000:02:00.0", 0x10DE, 0x0110, 0x030000, false, rom});
    // With mode 0600 the file belongs to root alone, so nobody finds it but cannot open it.
    chmod(t.romPath("0000:02:00.0").c_str(), 0600);
    t.add({"0000:03:00.0", 0x10DE, 0x0110, 0x030000, false, std::nullopt});
    std::filesystem::create_directory(t.romPath("0000:03:00.0"));  // a folder where the ROM file should be
    TempDir d;
    // Nobody may write here, so a failed run cannot be blamed on the output folder.
    chmod(d.path().c_str(), 0777);
    const struct {
        const char* address;
        bool asNobody;
        const char* cause;
        bool hint;
    } cases[] = {
        {"0000:01:00.0", false, "(No such file or directory)", false},
        {"0000:01:00.0", true, "(No such file or directory)", false},
        {"0000:03:00.0", false, "(Is a directory)", false},
        {"0000:02:00.0", true, "(Permission denied)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.asNobody ? " as nobody" : " as root"));
        std::string program = TARNELL_CLI;
        std::vector<std::string> args;
        // This comes before the program's own arguments are appended, so whatever it puts into
        // args stands in front of them.
        if (c.asNobody) ASSERT_TRUE(tarnell::fixtures::AsNobodyCommand(&program, &args));
        for (const std::string a : {"card", "dump", "--pci", c.address, "-o"}) args.push_back(a);
        args.push_back(d.file("card.rom"));
        const RunResult r = RunProgram(program, args, {"TARNELL_SYSFS_ROOT=" + t.root()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        // Comparing the two booleans checks both directions: the hint must appear where hint is
        // true and be absent where it is false.
        EXPECT_EQ(r.err.find("run as root") != std::string::npos, c.hint) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.file("card.rom")));
    }
}
