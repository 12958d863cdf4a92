// tarnell-cli set --edits: the refusals, and the round trip info --json A ->
// set B --edits over images of every generation and layout.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;
namespace fx = tarnell::fixtures;

namespace {

// The order carries meaning: Make and the generation lambda sort kinds with <= against Gf1Newer
// and Gf2NewerNoLists, and the loops run from Gf1Older to Gf3Hidden. A new kind belongs inside its
// generation's run, with its name at the same place in kKindNames.
enum Kind { Gf1Older, Gf1Newer, Gf2Older, Gf2OlderNoLists, Gf2Newer, Gf2NewerNoLists, Gf3, Gf3NoLists, Gf3Hidden };
// Indexed by the Kind value, so the order must match the enum. The names serve only to label a
// failing round in SCOPED_TRACE.
const char* const kKindNames[] = {"GeForce 256, older layout", "GeForce 256, newer layout", "GeForce2, older layout",
                                  "GeForce2, older layout, no clock lists", "GeForce2, newer layout",
                                  "GeForce2, newer layout, no clock lists", "GeForce3", "GeForce3, no clock list",
                                  "GeForce3, selector hidden"};

// The case of the letters differs with upper but the lengths do not, so the lines of one image fit
// into the other. The first two lines take 10 + 3 + 6 + 3 = 22 bytes, the number passed to
// infoArea beside them; the whole comes to 44 bytes.
std::vector<uint8_t> InfoAreas(bool upper) {
    std::vector<uint8_t> v;
    // Each line is stored as its text and three bytes after it: carriage return, line feed, zero.
    // These count against the room, which is why a line of 21 letters needs 24 bytes and is
    // reported as 2 too many for 22.
    auto add = [&v](const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        v.insert(v.end(), {0x0D, 0x0A, 0x00});
    };
    add(upper ? "ABCDEFGHIJ" : "abcdefghij");
    add(upper ? "KLMNOP" : "klmnop");
    // One more zero stands between the two areas, after the zero that already ends the second
    // line.
    v.push_back(0x00);
    add(upper ? "Hello" : "HELLO");
    add(upper ? "World!" : "WORLD!");
    // Going through a std::string leaves out the literal's closing zero, which a loop over the
    // literal itself would append. These four bytes are the end marker that MakeForEdits replaces.
    for (char c : std::string(".0MB")) v.push_back(static_cast<uint8_t>(c));
    return v;
}

// An image of the kind; v = 0 and v = 1 give different values in every field the window can change.
ImageBuilder Make(Kind k, int v) {
    // Relies on the enum order: for example Gf2Older is past Gf1Newer but not past
    // Gf2NewerNoLists, so it gives 2.
    const int gen = k <= Gf1Newer ? 1 : k <= Gf2NewerNoLists ? 2 : 3;
    // Each GeForce3 kind counts as newer; only the first two generations come in both layouts.
    const bool newer = k == Gf1Newer || k == Gf2Newer || k == Gf2NewerNoLists || gen == 3;
    // The GeForce 256 kinds have no lists in either layout, and Gf3Hidden differs from Gf3 in its
    // selector word alone.
    const bool lists = k == Gf2Older || k == Gf2Newer || k == Gf3 || k == Gf3Hidden;
    ImageBuilder b(64);
    // Adding v keeps the id within its generation while making the two images differ: a GeForce2
    // gets 0x0110 or 0x0111.
    b.device(static_cast<uint16_t>((gen == 1 ? 0x0100 : gen == 2 ? 0x0110 : 0x0200) + v));
    b.layout(newer ? 5 : 4, newer ? 11 : 20).idWords(static_cast<uint16_t>(0x1000 + 7 * v), static_cast<uint16_t>(0x2000 + 9 * v));
    // The hidden kind gets the same selector word for both values of v, since that field cannot be
    // edited there. For the other kinds the word is 0 for v = 0 and 0x0C00 for v = 1.
    b.imageFlag(static_cast<uint8_t>(v)).selectorWord(k == Gf3Hidden ? 0x0800u : v ? 0x0C00u : 0u);
    std::vector<uint16_t> core, mem;
    // Each value depends on the group number as well as on v, so a value written to the wrong
    // group shows up. Group 2 has core list entry 20006 for v = 0 and 20056 for v = 1.
    for (int g = 0; g < 16; ++g) {
        // Records are filled for the first two generations whether or not the image also gets
        // lists, and with other numbers than the lists hold: group 0 has 16600 in its record and
        // 20000 in the core list.
        if (gen < 3)
            b.record(g, static_cast<uint16_t>(0x10 + g + 16 * v), static_cast<uint16_t>(16600 + g + 100 * v),
                     static_cast<uint16_t>(12000 + g + 100 * v), gen == 1 ? 58 : 66);
        core.push_back(static_cast<uint16_t>(20000 + 3 * g + 50 * v));
        mem.push_back(static_cast<uint16_t>(17000 + 5 * g + 50 * v));
    }
    // A GeForce3 gets at most a core list. Its memory clock is the single word set below, which is
    // why the tables treat groups[1].mem_mhz as a field a GeForce3 image does not hold.
    if (lists) b.coreList(core);
    if (lists && gen == 2) b.memList(mem);
    if (gen == 3) b.gf3MemWord(static_cast<uint16_t>(11500 + 25 * v));
    // The checksum comes last because it has to cover the bytes set by all the calls before it.
    b.infoArea(InfoAreas(v == 0), 22).fixChecksum();
    return b;
}

// The images the edits tables run on: as Make gives them, but the GeForce 256 one has no area 2
// (its end marker is gone), so its info box 2 is read only.
ImageBuilder MakeForEdits(Kind k) {
    ImageBuilder b = Make(k, 0);
    if (k == Gf1Newer) {
        std::vector<uint8_t> area = InfoAreas(true);
        // Cuts off the four marker bytes; the fill value is unused because the vector shrinks.
        // Four other bytes then bring the length back to 44, so the new area is exactly as long as
        // the one Make wrote.
        area.resize(area.size() - 4, 0);
        area.insert(area.end(), {'X', 'Y', 'Z', 'W'});
        // The checksum Make set no longer fits once the area is replaced, so it is set again.
        b.infoArea(area, 22).fixChecksum();
    }
    return b;
}

nlohmann::json Info(const std::string& path) {
    // EXPECT is used because the ASSERT macros cannot stand in a function that returns a value. If
    // the run fails and prints no JSON, parse throws and the calling test fails on that exception.
    const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"info", "--json", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
}

// The fields the window can change, as info --json gives them.
nlohmann::json Changeable(const nlohmann::json& j) {
    nlohmann::json c;
    // Reading a const json with [] requires the key to exist, since nothing is inserted for a
    // missing one. Every key named in this function must therefore be in the output of info
    // --json.
    for (const char* k : {"id_words", "device_id", "image_flag", "memory_type_selector"}) c[k] = j[k];
    // A dimmed field is none the image holds: only that it is dimmed counts.
    auto held = [](const nlohmann::json& g, const char* value, const char* dimmed) {
        // A fixed word stands in for the value, so two images compare equal in a field neither
        // holds, whatever number info prints there. A field dimmed in one and held in the other
        // still compares as different.
        return g[dimmed].get<bool>() ? nlohmann::json("dimmed") : g[value];
    };
    // The first push_back turns the null value into an array. Each braced list consists of pairs
    // that begin with a string, so nlohmann builds an object from it and not nested arrays.
    for (const auto& g : j["groups"])
        c["groups"].push_back({{"core_mhz", held(g, "core_mhz", "core_dimmed")},
                               {"mem_mhz", held(g, "mem_mhz", "mem_dimmed")},
                               {"mem_type", held(g, "mem_type", "type_dimmed")}});
    c["lines1"] = j["info"]["area1"]["lines"];
    c["lines2"] = j["info"]["area2"]["lines"];
    return c;
}

}  // namespace

TEST(CliEdits, RoundTripOverEveryGenerationAndLayout) {
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom"), c = t.file("c.rom"), aj = t.file("a.json");
    // The counter is an int because a plain enum has no ++; it is cast back for Make.
    for (int k = Gf1Older; k <= Gf3Hidden; ++k) {
        SCOPED_TRACE(kKindNames[k]);
        ASSERT_TRUE(Make(static_cast<Kind>(k), 0).writeFile(a));
        ASSERT_TRUE(Make(static_cast<Kind>(k), 1).writeFile(b));
        // Without this, the output of the previous kind could pass for this one's. Removing a file
        // that does not exist is no error, so the first round is fine too.
        std::filesystem::remove(c);
        const nlohmann::json ja = Info(a);
        // The whole info output goes in, not just the changeable keys, so set must also accept the
        // keys that merely describe the image.
        const std::string text = ja.dump(2);
        ASSERT_TRUE(fx::WriteBytes(aj, std::vector<uint8_t>(text.begin(), text.end())));
        // If A and B already agreed, the comparison of C with A below would pass even if set
        // changed nothing.
        ASSERT_NE(Changeable(ja), Changeable(Info(b))) << "the two images must differ to show anything";

        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"set", b, "--edits", aj, "-o", c});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Changeable(Info(c)), Changeable(ja));

        // Nothing but the fields the window changes (and the checksum byte) differs from B.
        const fx::RunResult d = fx::RunProgram(TARNELL_CLI, {"diff", b, c, "--json"});
        // The exit status of diff is not checked here. A run that prints no JSON still fails the
        // test, because parse throws.
        const auto jd = nlohmann::json::parse(d.out);
        EXPECT_TRUE(jd["other_bytes"].empty()) << d.out;
        EXPECT_TRUE(jd["notes"].empty()) << d.out;
        for (const auto& f : jd["fields"]) {
            const std::string key = f["key"];
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // group and info keys carry an index or a line after the prefix, while the last three
            // must match whole.
            EXPECT_TRUE(key.rfind("groups[", 0) == 0 || key.rfind("info.area", 0) == 0 || key.rfind("id_words", 0) == 0 ||
                        key == "device_id" || key == "image_flag" || key == "memory_type_selector")
                << key;
        }
        // And C against A: the same fields, so only what set does not change may differ: of the
        // named structures, the clock words the newer layout's records keep.
        const auto ac = nlohmann::json::parse(fx::RunProgram(TARNELL_CLI, {"diff", a, c, "--json", "--all"}).out);
        // C began as B, so whatever set leaves alone still has the v = 1 value. Records are such a
        // place: group 0 has 16600 in A's record and 16700 in B's.
        for (const auto& f : ac["fields"]) {
            const std::string key = f["key"];
            EXPECT_NE(key.find("].record_"), std::string::npos) << key;
        }
    }
}

TEST(CliEdits, RefusalsNameTheKeyAndWriteNothing) {
    struct Case {
        Kind kind;
        const char* edits;
        // Compared as a prefix, so an entry may stop before the end of the real message.
        const char* message;  // what follows "tarnell-cli: edits.json: "
    };
    // Many cases sit just past a limit: 65536 is one more than 16 bits hold, and 655.36 is one
    // hundredth above 655.35. The GeForce3 memory clock reaches twice as far, to 1310.70.
    // 18446744073709551615 is the largest unsigned 64-bit number, so it is still read as whole and
    // refused for its range; one more no longer fits an integer type and is refused as not whole.
    const Case cases[] = {
        {Gf2Newer, R"({"bogus": 1})", "bogus: not a key of tarnell-cli info --json"},
        {Gf2Newer, R"({"groups": [{"speed": 1}]})", "groups[0].speed: not a key"},
        {Gf2Newer, R"({"info": {"area3": {}}})", "info.area3: not a key"},
        {Gf2Newer, R"({"clock_lists": {"extra": 1}})", "clock_lists.extra: not a key"},
        {Gf2Newer, R"([{"device_id": 256}])", "edits: expected one object"},
        {Gf2Newer, R"({"device_id": )", "not JSON"},
        {Gf2Newer, R"({"device_id": "0x0110"})", "device_id: expected a whole number"},
        {Gf2Newer, R"({"device_id": 65536})", "device_id: 65536 is outside 0 to 65535"},
        {Gf2Newer, R"({"id_words": 5})", "id_words: expected an array of two numbers"},
        {Gf2Newer, R"({"id_words": [1, 2, 3]})", "id_words: there are two identification words"},
        {Gf2Newer, R"({"id_words": [1, -2]})", "id_words[1]: -2 is outside 0 to 65535"},
        {Gf2Newer, R"({"image_flag": true})", "image_flag: expected a whole number"},
        {Gf2Newer, R"({"image_flag": 2})", "image_flag: 2 is outside 0 to 1"},
        {Gf2Newer, R"({"groups": {"0": {}}})", "groups: expected an array of groups"},
        {Gf2Newer, R"({"groups": [{}, 7]})", "groups[1]: expected an object"},
        {Gf2Newer, R"({"groups": [{}, {"core_mhz": "fast"}]})", "groups[1].core_mhz: expected a number of MHz"},
        {Gf2Newer, R"({"groups": [{}, {"core_mhz": 655.36}]})", "groups[1].core_mhz: 655.36 MHz is outside 0 to 655.35 MHz"},
        {Gf2Newer, R"({"groups": [{"mem_mhz": -1}]})", "groups[0].mem_mhz: -1 MHz is outside"},
        {Gf3, R"({"groups": [{"mem_mhz": 1310.71}]})", "groups[0].mem_mhz: 1310.71 MHz is outside 0 to 1310.70 MHz"},
        {Gf2Newer, R"({"groups": [{"mem_type": 1.5}]})", "groups[0].mem_type: expected a whole number"},
        {Gf2Newer, R"({"groups": [{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})", "groups[16]: there are 16 groups"},
        {Gf2Newer, R"({"info": {"area1": {"lines": "one line"}}})", "info.area1.lines: expected an array of lines"},
        {Gf2Newer, R"({"info": {"area1": {"lines": ["ok", 5]}}})", "info.area1.lines[1]: expected a line of text"},
        {Gf2Newer, R"({"info": {"area1": {"lines": ["two\nlines"]}}})", "info.area1.lines[0]: a line holds a line break"},
        {Gf2Newer, R"({"info": {"area1": {"lines": ["ABCDEFGHIJKLMNOPQRSTU"]}}})",
         "info.area1.lines: Length of info strings in first area exceed maximum by 2 chars!"},
        {Gf2Newer, R"({"info": {"area2": {"lines": ["\u20ac"]}}})", "info.area2.lines[0]: "},
        // A number no double holds, a key given twice, values as the file gives them.
        {Gf2Newer, R"({"groups": [{"core_mhz": 1e400}]})", "groups[0].core_mhz: '1e400' is a number too large"},
        {Gf2Newer, R"({"device_id": 1e400})", "device_id: '1e400' is a number too large"},
        {Gf2Newer, R"({"device_id": 70000, "device_id": 336})", "device_id: given twice"},
        {Gf2Newer, R"({"groups": [{}, {"core_mhz": 1, "core_mhz": 2}]})", "groups[1].core_mhz: given twice"},
        {Gf2Newer, R"({"device_id": 18446744073709551615})", "device_id: 18446744073709551615 is outside 0 to 65535"},
        {Gf2Newer, R"({"device_id": 9223372036854775808})", "device_id: 9223372036854775808 is outside 0 to 65535"},
        {Gf2Newer, R"({"device_id": 18446744073709551616})", "device_id: expected a whole number, got 18446744073709551616"},
        {Gf2Newer, R"({"image_flag": 1e3})", "image_flag: expected a whole number, got 1e3"},
        {Gf2Newer, R"({"groups": [{"core_mhz": 7E2}]})", "groups[0].core_mhz: 7E2 MHz is outside"},
        // Nesting deeper than the edits' shape, refused at the key where it goes too deep.
        {Gf2Newer, R"({"device_id": [[[[1]]]]})", "device_id[0][0][0]: nested deeper than the 4 levels"},
        {Gf2Newer, R"({"info": {"area1": {"lines": [["x"]]}}})", "info.area1.lines[0]: nested deeper than the 4 levels"},
        // A value the image's field holds but not as given: the device id of another generation.
        {Gf2Newer, R"({"device_id": 512})", "The device id 0x0200 is a GeForce3's, and this is a GeForce2 image"},
        {Gf3, R"({"device_id": 4660})", "The device id 0x1234 is of no supported card, and this is a GeForce3 image"},
    };
    TempDir t;
    const std::string in = t.file("in.rom"), out = t.file("out.rom"), edits = t.file("edits.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        ImageBuilder b = MakeForEdits(c.kind);
        ASSERT_TRUE(b.writeFile(in));
        // strlen leaves the closing zero of the literal out of the file.
        ASSERT_TRUE(fx::WriteBytes(edits, std::vector<uint8_t>(c.edits, c.edits + std::strlen(c.edits))));
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"set", in, "--edits", edits, "-o", out});
        // Status 1 means the edits were read and refused; an edits file that cannot be opened
        // gives 2, as the next test checks.
        EXPECT_EQ(r.status, 1);
        const std::string device = "The device id";  // the save's refusal, which names no file
        // These messages follow the program name directly, without the path of the edits file, so
        // the expected prefix is put together differently.
        if (std::string(c.message).rfind(device, 0) == 0)
            EXPECT_EQ(r.err.rfind("tarnell-cli: " + std::string(c.message), 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err.rfind("tarnell-cli: " + edits + ": " + c.message, 0), 0u) << r.err;
        EXPECT_LT(r.err.size(), 400u) << "a refusal is one short line";
        // The output is not removed between cases: no case may create it, so a file left by an
        // earlier one is a failure as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(CliEdits, StandardInputAndOptionsAfterTheFile) {
    TempDir t;
    const std::string in = t.file("in.rom"), out = t.file("out.rom"), edits = t.file("e.json");
    ASSERT_TRUE(Make(Gf2Newer, 0).writeFile(in));
    // Group 1 gets its core clock both here and from --core, while its mem_type comes from here
    // alone. That shows the option replaces a single field and not the whole group.
    const std::string e = R"({"groups": [{"core_mhz": 210.5}, {"core_mhz": 211, "mem_type": 99}], "image_flag": 1,
                              "info": {"area1": {"lines": ["Tuned", "x"]}}})";
    ASSERT_TRUE(fx::WriteBytes(edits, std::vector<uint8_t>(e.begin(), e.end())));
    // A shell is needed for the redirection into standard input. The single quotes keep paths with
    // spaces in one piece; a path that itself holds a single quote would break the command.
    const std::string cmd = std::string("'") + TARNELL_CLI + "' set '" + in + "' --edits - -o '" + out +
                            "' --core 1=220 < '" + edits + "'";
    // system returns a wait status and not the exit code, so it has to be taken apart with
    // WIFEXITED and WEXITSTATUS.
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    ASSERT_EQ(WEXITSTATUS(st), 0);
    const nlohmann::json j = Info(out);
    EXPECT_DOUBLE_EQ(j["groups"][0]["core_mhz"].get<double>(), 210.5);
    EXPECT_DOUBLE_EQ(j["groups"][1]["core_mhz"].get<double>(), 220.0);  // the option wins
    EXPECT_EQ(j["groups"][1]["mem_type"], 99);
    EXPECT_EQ(j["image_flag"], 1);
    EXPECT_EQ(j["info"]["area1"]["lines"], nlohmann::json({"Tuned", "x"}));
    // Area 2 is absent from the edits and must keep the lines Make gives for v = 0.
    EXPECT_EQ(j["info"]["area2"]["lines"], nlohmann::json({"Hello", "World!"}));
    EXPECT_TRUE(j["checksum_ok"].get<bool>());

    // A value the edits mark as dimmed (as info --json marks a field its image does not hold) is no edit.
    ASSERT_TRUE(Make(Gf3, 0).writeFile(in));
    // Both values carry their dimmed mark, so nothing remains to be changed.
    const std::string dimmed = R"({"groups": [{}, {"mem_mhz": 999, "mem_dimmed": true, "mem_type": 7, "type_dimmed": true}]})";
    ASSERT_TRUE(fx::WriteBytes(edits, std::vector<uint8_t>(dimmed.begin(), dimmed.end())));
    const fx::RunResult kept = fx::RunProgram(TARNELL_CLI, {"set", in, "--edits", edits, "-o", out});
    ASSERT_EQ(kept.status, 0) << kept.err;
    // Byte for byte the input. The output file still holds the GeForce2 image from above, so this
    // also shows that set replaces an existing file.
    EXPECT_EQ(fx::ReadBytes(out), Make(Gf3, 0).bytes());

    // A file that cannot be read is a usage error; nothing is written.
    std::filesystem::remove(out);
    // The output was removed just before, otherwise the check for its absence would find the file
    // of the previous step.
    const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"set", in, "--edits", t.file("missing.json"), "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliEdits, FieldsTheImageDoesNotHoldAreSkippedAndListed) {
    // A field the target does not hold is left out, each listed on the error output; the rest
    // of the edits is saved and the exit status is 0.
    struct Case {
        Kind kind;
        // Each case pairs one field the image lacks with image_flag 1. Make sets that flag to 0
        // for v = 0, so reading 1 afterwards proves that the rest of the edits was saved.
        const char* edits;
        const char* skipped;  // what follows "tarnell-cli: edits.json: skipped: "
    };
    // The GeForce 256 case for info box 2 depends on MakeForEdits, which takes away the end marker
    // of that area.
    const Case cases[] = {
        {Gf3Hidden, R"({"memory_type_selector": 1, "image_flag": 1})",
         "memory_type_selector (the selector is hidden for this image)"},
        {Gf3, R"({"groups": [{}, {"mem_mhz": 230}], "image_flag": 1})",
         "groups[1].mem_mhz (this image does not hold the field: dimmed for its generation and layout)"},
        {Gf3, R"({"groups": [{"mem_type": 2}], "image_flag": 1})", "groups[0].mem_type (this image does not hold the field"},
        {Gf1Newer, R"({"groups": [{"core_mhz": 200}], "image_flag": 1})", "groups[0].core_mhz (this image does not hold"},
        {Gf1Newer, R"({"info": {"area2": {"lines": ["new"]}}, "image_flag": 1})",
         "info.area2.lines (info box 2 is read only for this image)"},
    };
    TempDir t;
    const std::string in = t.file("in.rom"), out = t.file("out.rom"), edits = t.file("edits.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        ImageBuilder b = MakeForEdits(c.kind);
        ASSERT_TRUE(b.writeFile(in));
        // Every case here writes the output, so it is removed first; a run that saved nothing
        // would otherwise be judged by the file of the case before.
        std::filesystem::remove(out);
        ASSERT_TRUE(fx::WriteBytes(edits, std::vector<uint8_t>(c.edits, c.edits + std::strlen(c.edits))));
        const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"set", in, "--edits", edits, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind("tarnell-cli: " + edits + ": skipped: " + c.skipped, 0), 0u) << r.err;
        // The field held is saved; the one skipped is as it was.
        const nlohmann::json j = Info(out);
        EXPECT_EQ(j["image_flag"], 1);
        const nlohmann::json before = Info(in);
        EXPECT_EQ(j["memory_type_selector"], before["memory_type_selector"]);
        // All groups are compared, not just the one named in the edits, because the flag is the
        // only change expected.
        EXPECT_EQ(j["groups"], before["groups"]);
        EXPECT_EQ(j["info"]["area2"]["lines"], before["info"]["area2"]["lines"]);
    }
}

TEST(CliEdits, RoundTripBetweenAnyTwoImagesOfAGeneration) {
    // info --json A > a.json; set B --edits a.json: taken whenever A and B are of one generation
    // (the fields B does not hold skipped), refused naming both generations otherwise.
    TempDir t;
    const std::string a = t.file("a.rom"), b = t.file("b.rom"), c = t.file("c.rom"), aj = t.file("a.json");
    // Must divide the kinds as Make does, or the wrong branch is expected below.
    auto generation = [](int k) { return k <= Gf1Newer ? 1 : k <= Gf2NewerNoLists ? 2 : 3; };
    // The empty first entry lets the generation number, 1 to 3, serve as the index.
    const char* const names[] = {"", "GeForce 256", "GeForce2", "GeForce3"};
    for (int ka = Gf1Older; ka <= Gf3Hidden; ++ka) {
        ASSERT_TRUE(Make(static_cast<Kind>(ka), 0).writeFile(a));
        const std::string text = Info(a).dump(2);
        ASSERT_TRUE(fx::WriteBytes(aj, std::vector<uint8_t>(text.begin(), text.end())));
        for (int kb = Gf1Older; kb <= Gf3Hidden; ++kb) {
            SCOPED_TRACE(std::string(kKindNames[ka]) + " into " + kKindNames[kb]);
            ASSERT_TRUE(Make(static_cast<Kind>(kb), 1).writeFile(b));
            std::filesystem::remove(c);
            const fx::RunResult r = fx::RunProgram(TARNELL_CLI, {"set", b, "--edits", aj, "-o", c});
            // Layout and lists may differ within a generation, so only the status, the generation
            // and the identification words are compared. The words are 0x1000 in A and 0x1007 in
            // B, so a match with A shows the edits were applied.
            if (generation(ka) == generation(kb)) {
                EXPECT_EQ(r.status, 0) << r.err;
                const nlohmann::json jc = Info(c);
                EXPECT_EQ(jc["generation"], generation(kb));
                EXPECT_EQ(jc["id_words"], Info(a)["id_words"]);
            } else {
                EXPECT_EQ(r.status, 1);
                // The device id of A causes the refusal: 0x0100 put into a GeForce2 image, for
                // example. The text is searched for anywhere because the message begins with that
                // id.
                EXPECT_NE(r.err.find(std::string("is a ") + names[generation(ka)] + "'s, and this is a " +
                                     names[generation(kb)] + " image"),
                          std::string::npos)
                    << r.err;
                EXPECT_FALSE(std::filesystem::exists(c));
            }
        }
    }
}

TEST(CliEdits, HostileFilesAreRefusedShortly) {
    TempDir t;
    const std::string in = t.file("in.rom"), out = t.file("out.rom"), edits = t.file("edits.json");
    ASSERT_TRUE(Make(Gf2Newer, 0).writeFile(in));
    struct Case {
        std::string text;
        bool fromStdin;
        int status;
        std::string message;
    };
    // The outer object is level 1, the value of device_id level 2, and each [0] adds one, so
    // device_id[0][0][0] is the fifth level and the first one refused. The other brackets must not
    // cost a deep recursion.
    const std::string deep = "{\"device_id\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string big = R"({"device_id": 336})";
    // Trailing spaces are valid JSON, so length is the only thing wrong: 1048577 bytes, one above
    // the limit. The text below has exactly 1048576 and must be accepted.
    big.resize((1 << 20) + 1, ' ');
    std::string fits = R"({"device_id": 337})";
    fits.resize(1 << 20, ' ');
    // Each kind of text except the long key runs both from a file and from standard input, so both
    // ways of reading must keep the same limits. The key of 5000 letters has to be shortened in
    // the message, or the length check at the end of the loop fails.
    const Case cases[] = {
        {deep, false, 1, "device_id[0][0][0]: nested deeper than the 4 levels"},
        {deep, true, 1, "device_id[0][0][0]: nested deeper than the 4 levels"},
        {big, false, 1, "more than the 1 MiB (1048576 bytes) an edits file may hold"},
        {big, true, 1, "more than the 1 MiB (1048576 bytes) an edits file may hold"},
        {fits, false, 0, ""},
        {fits, true, 0, ""},
        {"{\"" + std::string(5000, 'k') + "\": 1}", false, 1, "kkkkkkkkkk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + (c.fromStdin ? " (standard input)" : ""));
        std::filesystem::remove(out);
        ASSERT_TRUE(fx::WriteBytes(edits, std::vector<uint8_t>(c.text.begin(), c.text.end())));
        // The error output goes to a file because system does not hand it back. The shell takes
        // the redirection out of the command, so -o may follow it.
        const std::string cmd = std::string("'") + TARNELL_CLI + "' set '" + in + "' --edits " +
                                (c.fromStdin ? "- < '" + edits + "'" : "'" + edits + "'") + " -o '" + out + "' 2>'" +
                                t.file("err") + "'";
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        const std::vector<uint8_t> e = fx::ReadBytes(t.file("err"));
        const std::string err(e.begin(), e.end());
        if (c.status == 0)
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err.rfind("tarnell-cli: " + (c.fromStdin ? std::string("standard input") : edits) + ": " + c.message, 0),
                      0u)
                << err.substr(0, 300);
        // The bound covers the program name and the path of the edits file too, so a very long
        // temporary path uses up part of it.
        EXPECT_LT(err.size(), 300u) << "a refusal is one short line";
        // Checks both directions: a refusal leaves no file behind, and an accepted text does write
        // one.
        EXPECT_EQ(std::filesystem::exists(out), c.status == 0);
    }
}
