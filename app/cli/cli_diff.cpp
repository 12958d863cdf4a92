// tarnell-cli diff: what differs between two images, as a user reads them.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>
#include <string>

#include "app/cli/cli.h"
#include "ops/compare.h"

namespace tarnell::cli {

namespace {

// Builds the entry for one image. Each key is written on every call, with null where there is
// nothing to tell, so a script can read the same keys from any report. ordered_json keeps the
// order of insertion, so the order of these statements is the order of the output.
nlohmann::ordered_json SideJson(const CompareSide& s, int fontBlock, const ChecksumByte& sum) {
    nlohmann::ordered_json j;
    PutName(j, "file", s.name);
    j["file_size"] = s.file_size;
    j["size"] = s.image_length;
    j["supported"] = s.supported;
    // Both arms are wrapped because a string and nullptr have no common type for the conditional
    // operator.
    j["reason"] = s.supported ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.reason);
    j["generation"] = s.generation;
    j["newer_layout"] = s.newer_layout;
    // Block 0 is a valid number, so only a negative one becomes null.
    j["font_block"] = fontBlock >= 0 ? nlohmann::ordered_json(fontBlock) : nlohmann::ordered_json(nullptr);
    // A file that ends before its checksum byte: where the byte would be, and no value.
    if (sum.offset < 0) j["checksum"] = nullptr;
    else if (!sum.in_file) j["checksum"] = {{"offset", sum.offset}, {"value", nullptr}, {"ok", nullptr}, {"in_file", false}};
    else j["checksum"] = {{"offset", sum.offset}, {"value", sum.value}, {"ok", sum.right}, {"in_file", true}};
    return j;
}

nlohmann::ordered_json SpansJson(std::span<const Span> spans) {
    // Begun as an array, since a default-constructed value is null: no spans must give [] and not
    // null.
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const Span& s : spans) j.push_back({{"offset", s.offset}, {"length", s.length}});
    return j;
}

// Serves both the shown fields and the members of a folded one, so the two have the same keys. A
// side without the field gets null, which keeps it apart from a field whose text is empty.
nlohmann::ordered_json FieldJson(const std::string& key, const std::string& label, bool inA, const std::string& a,
                                 bool inB, const std::string& b, std::span<const Span> atA,
                                 std::span<const Span> atB, int bytes) {
    nlohmann::ordered_json o;
    o["key"] = key;
    o["label"] = label;
    o["a"] = inA ? nlohmann::ordered_json(a) : nlohmann::ordered_json(nullptr);
    o["b"] = inB ? nlohmann::ordered_json(b) : nlohmann::ordered_json(nullptr);
    o["at_a"] = SpansJson(atA);
    o["at_b"] = SpansJson(atB);
    o["bytes"] = bytes;
    return o;
}

// Used for --stat --json and as "totals" of the full report, so the two agree for the same
// comparison.
nlohmann::ordered_json TotalsJson(const Comparison& c) {
    const CompareTotals& t = c.totals;
    return {{"fields", t.fields},
            {"font_codes", t.font_codes},
            {"other_ranges", t.other_ranges},
            {"past_image_ranges", t.past_ranges},
            {"bytes", t.bytes_differ},
            {"only_in_a", t.only_in_a},
            {"only_in_b", t.only_in_b},
            {"past_image_compared_in_part", c.beyond_in_part},
            {"text", TotalsText(c)}};
}

// Builds the full report. The all flag unfolds the fields through ShownFields and lifts the limit
// on other_bytes; it does not change the ranges listed under past_image.
nlohmann::ordered_json ComparisonJson(const Comparison& c, bool all) {
    nlohmann::ordered_json j;
    j["a"] = SideJson(c.a, c.font_block_a, c.checksum_a);
    j["b"] = SideJson(c.b, c.font_block_b, c.checksum_b);
    j["same"] = c.same_bytes;
    j["notes"] = c.notes;
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const ShownField& s : ShownFields(c, all)) {
        nlohmann::ordered_json o = FieldJson(s.key, s.label, s.in_a, s.a, s.in_b, s.b, s.at_a, s.at_b, s.bytes);
        if (!s.groups.empty()) {
            // Folded: the groups, and each group's field as it stands alone.
            o["groups"] = s.groups;
            nlohmann::ordered_json members = nlohmann::ordered_json::array();
            // The members are indexes into c.fields, the unfolded list, and not into the list
            // ShownFields returns.
            for (size_t m : s.members) {
                const FieldDifference& f = c.fields[m];
                members.push_back(FieldJson(f.key, f.label, f.in_a, f.a, f.in_b, f.b, f.at_a, f.at_b, f.bytes));
            }
            o["fields"] = members;
        }
        fields.push_back(o);
    }
    j["fields"] = fields;
    nlohmann::ordered_json fonts = nlohmann::ordered_json::array();
    for (const FontDifference& f : c.fonts)
        fonts.push_back({{"height", f.height}, {"codes", f.codes}, {"at_a", f.at_a}, {"at_b", f.at_b}, {"bytes", f.bytes}});
    j["fonts"] = fonts;
    j["checksum_differs"] = c.checksum_differs;
    j["checksum_bytes"] = c.checksum_bytes;
    nlohmann::ordered_json other = nlohmann::ordered_json::array();
    // With a limit of 50 and 53 ranges, shown is 50 and other_bytes_left_off counts 3 ranges; with
    // --all it counts 0.
    const size_t shown = all ? c.other.size() : std::min(c.other.size(), kOtherRangesShown);
    long long restBytes = 0;
    for (size_t i = 0; i < c.other.size(); ++i) {
        const OtherRange& r = c.other[i];
        // The loop runs on past the limit only to add up the bytes of the ranges it leaves out.
        if (i >= shown) {
            restBytes += r.bytes();
            continue;
        }
        other.push_back({{"first", r.first},
                         {"last", r.last},
                         {"bytes", r.bytes()},
                         {"a", HexBytes(r.a, r.bytes())},
                         {"b", HexBytes(r.b, r.bytes())},
                         {"text", RangeText(r)}});
    }
    j["other_bytes"] = other;
    // shown is never above c.other.size(), so this unsigned subtraction cannot wrap.
    j["other_bytes_left_off"] = {{"ranges", c.other.size() - shown}, {"bytes", restBytes}};
    // Past the first 65,536 bytes: the first ranges that differ, and the count of the rest.
    nlohmann::ordered_json past = nlohmann::ordered_json::array();
    long long pastShown = 0;
    // Both ends belong to the range, hence the + 1: 65536 to 65539 is 4 bytes.
    for (const auto& [first, last] : c.beyond) {
        past.push_back({{"first", first}, {"last", last}, {"bytes", last - first + 1}});
        pastShown += last - first + 1;
    }
    j["past_image"] = past;
    // beyond_ranges and beyond_bytes are the totals, while c.beyond holds the ranges listed. With
    // 12 ranges in total and 10 listed, 2 are left off. The size is cast so that the subtraction
    // is signed.
    j["past_image_left_off"] = {{"ranges", c.beyond_ranges - static_cast<long long>(c.beyond.size())},
                                {"bytes", c.beyond_bytes - pastShown}};
    j["totals"] = TotalsJson(c);
    return j;
}

// What the command line fills in for RunDiff. all matters only for the full report: the --brief
// and --stat branches do not read it.
struct DiffOptions {
    std::string a, b;
    bool json = false;
    bool all = false;
    bool brief = false;
    bool stat = false;
};

// Reads both files, compares them once and prints one form of the result. brief is tested first,
// then stat; json only chooses how the chosen form is written.
void RunDiff(const DiffOptions& o) {
    CompareSource sides[2];
    int i = 0;
    for (const std::string& path : {o.a, o.b}) {
        std::string why;
        // The first file that cannot be read ends the run: nothing is compared, and the return
        // skips the SetExitStatus below, which would replace the failure's status.
        if (!ReadCompareSource(path, &sides[i++], &why)) return Fail(ops::Outcome::CannotRead, why);
    }
    const Comparison c = CompareImages(sides[0], sides[1]);
    if (o.brief) {
        if (o.json) {
            nlohmann::ordered_json j;
            PutName(j, "a", c.a.name);
            PutName(j, "b", c.b.name);
            j["same"] = c.same_bytes;
            std::cout << JsonText(j) << "\n";
        } else {
            std::cout << c.a.name << " and " << c.b.name
                      << (c.same_bytes ? " are the same, byte for byte\n" : " differ\n");
        }
    } else if (o.stat) {
        if (o.json) std::cout << JsonText(TotalsJson(c)) << "\n";
        else std::cout << TotalsText(c) << "\n";
    } else if (o.json) {
        std::cout << JsonText(ComparisonJson(c, o.all)) << "\n";
    } else {
        std::cout << ComparisonText(c, o.all);
    }
    // Set for every output form, from the byte comparison and not from the fields listed.
    // kNotSupported stands here for "the files differ", the status 1 that the footer promises.
    SetExitStatus(c.same_bytes ? kOk : kNotSupported);
}

}  // namespace

void RegisterDiffVerb(CLI::App& app) {
    // Static because the options are bound by reference and the callback runs during parsing,
    // after this function has returned. It is also why the lambda can use o without capturing it.
    static DiffOptions o;
    auto* cmd = app.add_subcommand("diff", "List what differs between two image files, as the main window shows them");
    cmd->add_option("A", o.a, "First image file")->required();
    cmd->add_option("B", o.b, "Second image file")->required();
    cmd->add_flag("--json", o.json, "Report as one JSON object");
    // The 50 in this text is typed by hand; the limit itself is kOtherRangesShown, so change both
    // together.
    cmd->add_flag("--all", o.all,
                  "List each group's field on its own line and every range of other bytes (not only the first 50)");
    auto* brief = cmd->add_flag("--brief", o.brief, "Say only whether the files differ");
    auto* stat = cmd->add_flag("--stat", o.stat, "Print only the counts of what differs");
    // The parser refuses --brief together with --stat, so RunDiff never has to choose between
    // them. --json goes with either.
    brief->excludes(stat);
    cmd->footer("Both files are decoded as the open command decodes them. Listed: identification, device id, image "
                "flag, memory type selector, each group's clocks and memory type, the info areas' lines, the "
                "text-mode fonts (the codes that differ, per height), the header, the PCI data structure, the "
                "configuration block's pointers, the newer layout's record clock words, the clock-list headers, the info areas' layout, the alternate "
                "9-pixel tables, the checksum byte, and every other differing byte range with its bytes; each with "
                "its offset and length. The same field of several groups is folded into one line (--all lists them "
                "one by one); the list ends with the counts. --brief says only whether the files differ, --stat gives "
                "only the counts. Exit status 0 when the files are the same byte for byte, 1 when they differ, 2 "
                "when one cannot be read.");
    // Runs once the subcommand has been parsed, when o already holds the paths and flags.
    cmd->callback([] { RunDiff(o); });
}

}  // namespace tarnell::cli
