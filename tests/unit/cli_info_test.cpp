/*
 * Runs the command-line program's info command on ROM images built in a temporary directory, and
 * checks the exit status, the JSON and the plain text it gives back. One file yields a single JSON
 * object, several yield an array in argument order. The status is 0 when the images are supported,
 * 1 when some are not, and 2 when a path can't be read as a file or none is given.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;

TEST(CliInfo, ReportsTheIdentificationWithTheDocumentedKeys) {
    TempDir d;
    const std::string rom = d.file("a.rom");
    // The checksum is fixed after the other edits, since a later change to the bytes would leave
    // it stale and checksum_ok false.
    ASSERT_TRUE(ImageBuilder::GeForce3().idWords(0x1234, 0xABCD).version(0, 0, 0, 0x0A).strings("O", "V", "P", "X")
                    .fixChecksum().writeFile(rom));
    auto r = RunProgram(TARNELL_CLI, {"info", rom, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], rom);
    EXPECT_EQ(j["supported"], true);
    EXPECT_TRUE(j["reason"].is_null());
    EXPECT_EQ(j["size"], 32768);
    EXPECT_EQ(j["checksum_ok"], true);
    EXPECT_EQ(j["device_id"], 0x0200);
    EXPECT_EQ(j["generation"], 3);
    EXPECT_EQ(j["newer_layout"], true);
    EXPECT_EQ(j["id_words"], nlohmann::json::array({0x1234, 0xABCD}));
    // The fourth version byte is printed first, in hex without padding: 0x0A gives "a", then the
    // three zeros as "00".
    EXPECT_EQ(j["version"], "a.00.00.00");
    EXPECT_EQ(j["ident"], "OEM:O, Vendor:V, Product:P, X");
}

TEST(CliInfo, ReasonsAndExitStatuses) {
    TempDir d;
    ImageBuilder::GeForce2().writeFile(d.file("good.rom"));
    ImageBuilder().device(0x0300).writeFile(d.file("device.rom"));
    // The length byte counts units of 512 bytes, so 129 claims 66,048 bytes, more than the 65,536
    // an image can have.
    ImageBuilder().lengthByte(129).writeFile(d.file("length.rom"));
    ImageBuilder().put8(0, 0x56).writeFile(d.file("sig.rom"));
    WriteBytes(d.file("empty.rom"), {});

    auto r = RunProgram(TARNELL_CLI, {"info", "--json", d.file("good.rom"), d.file("device.rom"), d.file("length.rom"),
                               d.file("sig.rom"), d.file("empty.rom")});
    // One supported image among the five does not make the run succeed, yet each file still gets
    // its entry.
    EXPECT_EQ(r.status, 1);
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[0]["supported"], true);
    EXPECT_EQ(j[1]["reason"], "device-id");
    EXPECT_EQ(j[1]["generation"], 0);
    EXPECT_EQ(j[1]["device_id"], 0x0300);
    EXPECT_EQ(j[2]["reason"], "length");
    EXPECT_EQ(j[3]["reason"], "signature");
    // An empty file has no bytes to hold a signature, so it is reported as that and not as a bad
    // length.
    EXPECT_EQ(j[4]["reason"], "signature");

    auto ok = RunProgram(TARNELL_CLI, {"info", d.file("good.rom")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.out.find("supported: GeForce2"), std::string::npos) << ok.out;

    auto missing = RunProgram(TARNELL_CLI, {"info", d.file("nope.rom")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nope.rom"), std::string::npos);
    auto folder = RunProgram(TARNELL_CLI, {"info", d.path()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos);
    auto usage = RunProgram(TARNELL_CLI, {"info"});
    EXPECT_EQ(usage.status, 2);
}

// The bytes are read as code page 437 and written as UTF-8: 0xB0 becomes U+2591, 0x82 becomes
// U+00E9. The date keeps its five trailing blanks.
TEST(CliInfo, BytesThatAreNotUtf8StillGiveValidJson) {
    TempDir d;
    ASSERT_TRUE(ImageBuilder::GeForce2().strings("\xB0\xB1", "\x82", "P", "X").date("\xC9\xCD\xBB     ").writeFile(d.file("a.rom")));
    auto r = RunProgram(TARNELL_CLI, {"info", "--json", d.file("a.rom")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ident"], "OEM:\u2591\u2592, Vendor:\u00e9, Product:P, X");
    EXPECT_EQ(j["date"], "\u2554\u2550\u2557     ");
}

// Each info area says why it is read-only (null when editable), as the box's tooltip does.
TEST(CliInfo, InfoAreasSayWhyTheyAreReadOnly) {
    TempDir d;
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(d.file("editable.rom")));
    ASSERT_TRUE(ImageBuilder::GeForce2().infoArea(tarnell::fixtures::ExampleInfoAreas(), 19).writeFile(d.file("ro.rom")));
    auto r = RunProgram(TARNELL_CLI, {"info", "--json", d.file("editable.rom"), d.file("ro.rom")});
    // A read-only info area does not make an image unsupported, so the status stays 0.
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_TRUE(j[0]["info"]["area1"]["reason"].is_null());
    EXPECT_TRUE(j[0]["info"]["area2"]["reason"].is_null());
    EXPECT_EQ(j[1]["info"]["status"], "All text are read only!");
    EXPECT_EQ(j[1]["info"]["area1"]["reason"],
              "Its strings take 22 bytes when written back (each with CR, LF and a 0 byte), 1 more than the 21 bytes of "
              "area 1.");
    EXPECT_EQ(j[1]["info"]["area2"]["reason"], "No strings follow area 1 before a 0 byte or the end marker \".0MB\".");
    auto text = RunProgram(TARNELL_CLI, {"info", d.file("ro.rom")});
    // The plain text gives the same reason in parentheses, on an indented line below "read only".
    EXPECT_NE(text.out.find("read only\n    (Its strings take 22 bytes"), std::string::npos) << text.out;
}
