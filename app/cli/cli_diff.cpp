// tarnell-cli diff: what differs between two images, as a user reads them.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/cli/cli.h"
#include "ops/compare.h"

namespace tarnell::cli {

namespace {

nlohmann::ordered_json SideJson(const CompareSide& s, int fontBlock, const ChecksumByte& sum) {
    nlohmann::ordered_json j;
    j["file"] = s.name;
    j["file_size"] = s.file_size;
    j["size"] = s.image_length;
    j["supported"] = s.supported;
    j["reason"] = s.supported ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.reason);
    j["generation"] = s.generation;
    j["newer_layout"] = s.newer_layout;
    j["font_block"] = fontBlock >= 0 ? nlohmann::ordered_json(fontBlock) : nlohmann::ordered_json(nullptr);
    j["checksum"] = sum.offset < 0 ? nlohmann::ordered_json(nullptr)
                                   : nlohmann::ordered_json{{"offset", sum.offset}, {"value", sum.value}, {"ok", sum.right}};
    return j;
}

nlohmann::ordered_json ComparisonJson(const Comparison& c) {
    nlohmann::ordered_json j;
    j["a"] = SideJson(c.a, c.font_block_a, c.checksum_a);
    j["b"] = SideJson(c.b, c.font_block_b, c.checksum_b);
    j["same"] = c.same_bytes;
    j["notes"] = c.notes;
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const FieldDifference& f : c.fields) {
        nlohmann::ordered_json o;
        o["key"] = f.key;
        o["label"] = f.label;
        o["a"] = f.in_a ? nlohmann::ordered_json(f.a) : nlohmann::ordered_json(nullptr);
        o["b"] = f.in_b ? nlohmann::ordered_json(f.b) : nlohmann::ordered_json(nullptr);
        fields.push_back(o);
    }
    j["fields"] = fields;
    nlohmann::ordered_json fonts = nlohmann::ordered_json::array();
    for (const FontDifference& f : c.fonts) fonts.push_back({{"height", f.height}, {"codes", f.codes}});
    j["fonts"] = fonts;
    j["checksum_differs"] = c.checksum_differs;
    nlohmann::ordered_json other = nlohmann::ordered_json::array();
    for (const ByteRange& r : c.other)
        other.push_back({{"first", r.first}, {"last", r.last}, {"bytes", r.bytes()}, {"text", RangeText(r)}});
    j["other_bytes"] = other;
    return j;
}

struct DiffOptions {
    std::string a, b;
    bool json = false;
};

void RunDiff(const DiffOptions& o) {
    CompareSource sides[2];
    int i = 0;
    for (const std::string& path : {o.a, o.b}) {
        std::string why;
        if (!ReadCompareSource(path, &sides[i++], &why)) return Fail(ops::Outcome::CannotRead, why);
    }
    const Comparison c = CompareImages(sides[0], sides[1]);
    if (o.json) std::cout << ComparisonJson(c).dump(2) << "\n";
    else std::cout << ComparisonText(c);
    SetExitStatus(c.same_bytes ? kOk : kNotSupported);
}

}  // namespace

void RegisterDiffVerb(CLI::App& app) {
    static DiffOptions o;
    auto* cmd = app.add_subcommand("diff", "List what differs between two image files, as the main window shows them");
    cmd->add_option("A", o.a, "First image file")->required();
    cmd->add_option("B", o.b, "Second image file")->required();
    cmd->add_flag("--json", o.json, "Report as one JSON object");
    cmd->footer("Both files are decoded as the open command decodes them. Listed: identification, device id, image "
                "flag, memory type selector, each group's clocks and memory type, the info areas' lines, the "
                "text-mode fonts (the codes that differ, per height), the checksum byte and every other differing "
                "byte range. Exit status 0 when the files are the same byte for byte, 1 when they differ, 2 when "
                "one cannot be read.");
    cmd->callback([] { RunDiff(o); });
}

}  // namespace tarnell::cli
