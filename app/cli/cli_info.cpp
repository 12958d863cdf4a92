// tarnell-cli info: what the main window would show after opening each file.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "font/codepage.h"
#include "base/text.h"
#include "image/cp437.h"
#include "image/decode.h"
#include "image/identify.h"
#include "image/info.h"
#include "image/tables.h"
#include "font/replace.h"
#include "ops/load.h"
#include "ops/save.h"

namespace tarnell::cli {

namespace {

// The status the verbs share through SetExitStatus and ExitStatus; the last value set is the one
// that counts.
int g_status = kOk;

// Keeps the low 16 bits, so the text has four digits: 0x12345 would show as 2345.
std::string Hex4(unsigned v) { return Hex(v & 0xFFFF, 4); }

// Both branches are wrapped in the JSON type because the conditional operator needs one common
// type.
nlohmann::ordered_json OrNull(bool present, double v) {
    return present ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr);
}
// kNone marks a missing position and must not reach the report as a number.
nlohmann::ordered_json OffsetOrNull(int off) {
    return off == kNone ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(off);
}
// Starts from array(), so an area without lines is reported as [] and not as null. The code page
// decides only how the bytes are shown.
nlohmann::ordered_json Lines(const std::vector<std::string>& lines, const font::CodePageChars& cp) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const std::string& l : lines) a.push_back(font::TextToUtf8(cp, l));
    return a;
}

// The decode leaves the reason empty when there is none; the report says null, which
// PrintEditorFields tests.
nlohmann::ordered_json Reason(const std::string& why) {
    return why.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(why);
}

// The groups, the image-wide fields and the info areas, as the main window shows
// them after opening the image. A value the decode does not give (a dimmed field
// keeps whatever it held before) is null.
void AddEditorFields(nlohmann::ordered_json& j, const Decoded& d, const font::CodePageChars& cp) {
    const TablesDecoded& t = d.tables;
    j["image_flag"] = t.image_flag;
    j["memory_type_selector"] = t.selector_visible ? nlohmann::ordered_json(t.selector) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const GroupFields& g : t.groups) {
        // Value and dimmed flag are reported apart, since they come from different members: a null
        // value by itself does not say that the field is dimmed.
        nlohmann::ordered_json o;
        o["core_mhz"] = OrNull(g.core.set, g.core.mhz);
        o["mem_mhz"] = OrNull(g.mem.set, g.mem.mhz);
        o["mem_type"] = g.type.set ? nlohmann::ordered_json(g.type.value) : nlohmann::ordered_json(nullptr);
        o["core_dimmed"] = g.core.dimmed;
        o["mem_dimmed"] = g.mem.dimmed;
        o["type_dimmed"] = g.type.dimmed;
        groups.push_back(o);
    }
    j["groups"] = groups;
    // nlohmann::json turns a list of name and value pairs into an object, here with the keys core
    // and memory.
    j["clock_lists"] = {{"core", OffsetOrNull(t.core_list)}, {"memory", OffsetOrNull(t.mem_list)}};
    const InfoDecoded& i = d.info;
    nlohmann::ordered_json a1, a2;
    a1["offset"] = i.first_offset;
    a1["size"] = i.first_size;
    a1["lines"] = Lines(i.lines1, cp);
    a1["editable"] = i.editable1;
    a1["reason"] = Reason(i.reason1);
    // The second area's position is kept relative to the first: with the first at 0x100 and an
    // index of 0x20 it is reported as 0x120. An index of 0 means there is no second area.
    a2["offset"] = i.second_idx ? nlohmann::ordered_json(i.first_offset + i.second_idx) : nlohmann::ordered_json(nullptr);
    a2["size"] = i.second_size;
    a2["lines"] = Lines(i.lines2, cp);
    a2["editable"] = i.editable2;
    a2["reason"] = Reason(i.reason2);
    j["info"] = {{"area1", a1}, {"area2", a2}, {"status", i.status}};
}

// A null value becomes "-", which keeps the table's columns in place.
std::string Mhz(const nlohmann::ordered_json& v) { return v.is_null() ? "-" : MhzText(v.get<double>()); }

// Prints from the finished report, not from the decode, so the text and the JSON output can't
// disagree. The keys must match those of AddEditorFields: looking up a missing key in a const
// object is undefined in nlohmann::json.
void PrintEditorFields(const nlohmann::ordered_json& j) {
    const auto& sel = j["memory_type_selector"];
    std::printf("  image flag: %d, memory type selector: %s\n", j["image_flag"].get<int>(),
                sel.is_null() ? "hidden" : std::to_string(sel.get<int>()).c_str());
    const auto& cl = j["clock_lists"];
    auto off = [](const nlohmann::ordered_json& v) { return v.is_null() ? std::string("none") : Hex4(v.get<unsigned>()); };
    std::printf("  clock lists: core %s, memory %s\n", off(cl["core"]).c_str(), off(cl["memory"]).c_str());
    std::printf("  group    core MHz   mem MHz   mem type   (* dimmed)\n");
    // Counts on 16 entries in the groups array, which AddEditorFields fills with one entry per
    // decoded group.
    for (int g = 0; g < 16; ++g) {
        const auto& o = j["groups"][g];
        const auto& type = o["mem_type"];
        std::printf("  %5d  %9s%c %9s%c %9s%c\n", g, Mhz(o["core_mhz"]).c_str(), o["core_dimmed"].get<bool>() ? '*' : ' ',
                    Mhz(o["mem_mhz"]).c_str(), o["mem_dimmed"].get<bool>() ? '*' : ' ',
                    type.is_null() ? "-" : Hex4(type.get<unsigned>()).c_str(), o["type_dimmed"].get<bool>() ? '*' : ' ');
    }
    for (const char* name : {"area1", "area2"}) {
        const auto& a = j["info"][name];
        std::printf("  info %s: offset %s, %d bytes, %s\n", name, a["offset"].is_null() ? "none" : Hex4(a["offset"].get<unsigned>()).c_str(),
                    a["size"].get<int>(), a["editable"].get<bool>() ? "editable" : "read only");
        if (!a["reason"].is_null()) std::printf("    (%s)\n", a["reason"].get<std::string>().c_str());
        for (const auto& l : a["lines"]) std::printf("    | %s\n", l.get<std::string>().c_str());
    }
    const std::string status = j["info"]["status"].get<std::string>();
    if (!status.empty()) std::printf("  status: %s\n", status.c_str());
}

// Decodes one file as the open command does. Fills the report; returns false when the
// file cannot be read.
bool Report(const std::string& path, nlohmann::ordered_json* out, std::string* why, int codePage) {
    // Looked up before the file is read, since AddEditorFields needs the table and an unknown code
    // page makes the report impossible.
    const font::CodePageChars* cp = font::CodePageCharacters(codePage);
    if (!cp) {
        *why = "code page " + std::to_string(codePage) + " is not one the program knows";
        return false;
    }
    Image img;
    const ops::ImageLoad load = ops::LoadImageFile(path, img);
    // Only a failed read ends the report. An image that is not supported still gets one, with its
    // reason and without the editor fields, and the result is true.
    if (!load.read) {
        *why = load.read_error;
        return false;
    }
    nlohmann::ordered_json j;
    PutName(j, "file", path);
    const Decoded& d = load.decoded;
    const Identification& id = d.ident;
    j["supported"] = load.supported();
    // Null exactly when the image is supported. PrintText relies on this to choose what it prints.
    j["reason"] = load.supported() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(load.reason());
    const ops::ChecksumState sum = ops::ChecksumOf(img);
    // The length ChecksumOf gives, which may differ from the file's own size reported beside it.
    j["size"] = sum.length;
    j["file_size"] = load.file_size;
    j["checksum_ok"] = sum.ok();
    j["device_id"] = id.fields.device_id;
    j["generation"] = id.generation;
    j["newer_layout"] = id.new_version == 1;
    j["id_words"] = {id.fields.id1, id.fields.id2};
    // Date and identification text are converted from code page 437 whatever --codepage says; that
    // option applies to the info lines.
    j["date"] = Cp437ToUtf8(id.fields.date);
    j["version"] = id.fields.version;  // hexadecimal digits only
    j["ident"] = Cp437ToUtf8(id.fields.ident);
    // Left out for other images, so readers of the report must test for "groups" first, as
    // PrintText does.
    if (load.supported()) AddEditorFields(j, d, *cp);
    // Where the font window's OK would find the text-mode fonts (searched within the image's length).
    img.bufsize = sum.length;
    // Searched for images that are not supported as well. A position of 0 would count as found,
    // only a negative one as none.
    const int fontBlock = font::FindFontBlock(img);
    if (fontBlock >= 0) j["font_block"] = fontBlock;
    else j["font_block"] = nullptr;
    *out = j;
    return true;
}

// Like PrintEditorFields it works from the report alone. Which lines appear depends on the reason,
// so a file refused early gets a shorter text.
void PrintText(const nlohmann::ordered_json& j) {
    std::printf("%s\n", j["file"].get<std::string>().c_str());
    if (j["supported"].get<bool>()) {
        std::printf("  supported: %s (device id %s), %s layout\n", GenerationName(j["generation"].get<int>()),
                    Hex4(j["device_id"].get<unsigned>()).c_str(), j["newer_layout"].get<bool>() ? "newer" : "older");
    } else {
        const std::string r = j["reason"].get<std::string>();
        const std::string text = ops::RejectionText(r, j["device_id"].get<uint16_t>());
        std::printf("  not supported (%s): %s\n", r.c_str(), text.c_str());
    }
    std::printf("  size: %d bytes, checksum %s\n", j["size"].get<int>(), j["checksum_ok"].get<bool>() ? "ok" : "wrong");
    // The identification words, date and version are shown for a supported image and for one
    // refused by its device id; with another reason they are left out of the text, though the JSON
    // still has them.
    if (j["reason"].is_null() || j["reason"] == "device-id") {
        std::printf("  identification words: %s %s\n", Hex4(j["id_words"][0].get<unsigned>()).c_str(),
                    Hex4(j["id_words"][1].get<unsigned>()).c_str());
        std::printf("  date: %s\n  version: %s\n", j["date"].get<std::string>().c_str(),
                    j["version"].get<std::string>().c_str());
    }
    if (j["reason"].is_null()) std::printf("  identification: %s\n", j["ident"].get<std::string>().c_str());
    // The test guards the lookups in PrintEditorFields, which have no check of their own for a
    // missing key.
    if (j.contains("groups")) PrintEditorFields(j);
    if (j["font_block"].is_null()) std::printf("  font block: none found\n");
    else std::printf("  font block: %s\n", Hex4(j["font_block"].get<unsigned>()).c_str());
}

}  // namespace

// Makes Report reachable from the other verbs, as it lies in the unnamed namespace. The set verb
// uses it to get the shape of its edits file.
bool InfoReport(const std::string& path, nlohmann::ordered_json* out, std::string* why, int codePage) {
    return Report(path, out, why, codePage);
}

// The option's range check lets through any number from 0 to 65535; this settles whether there is
// a character table for it. Both info and set call it before they read an image, and on false they
// just return.
bool TakeTextCodePage(int codePage) {
    if (font::CodePageCharacters(codePage)) return true;
    std::string list;
    // The comma goes before each number but the first, so the user gets a plain list of the
    // accepted values.
    for (int n : font::KnownCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(n);
    Fail(kUsage, "--codepage " + std::to_string(codePage) + ": the sign-on text can be written in code pages " + list);
    return false;
}

int ExitStatus() { return g_status; }
void SetExitStatus(int status) { g_status = status; }

void RegisterInfoVerb(CLI::App& app) {
    auto* cmd = app.add_subcommand("info", "Describe image files as the main window would after opening them");
    // Static because the parser fills them after this function has returned, just before the
    // callback runs.
    static std::vector<std::string> files;
    static bool json = false;
    static int codePage = 437;
    cmd->add_option("FILE", files, "Image files (.rom, .bin)")->required();
    cmd->add_flag("--json", json, "One JSON object per file (an array for several files)");
    cmd->add_option("--codepage", codePage, "Code page the info lines are shown in (default 437)")
        ->check(CLI::Range(0, 65535));
    cmd->callback([] {
        if (!TakeTextCodePage(codePage)) return;
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        // Gathers one status for all files. The shared one can't serve for that, because Fail
        // changes it along the way.
        int status = kOk;
        for (const std::string& f : files) {
            nlohmann::ordered_json j;
            std::string why;
            // A file that can't be read is told and passed over; the remaining files are still
            // reported.
            if (!Report(f, &j, &why, codePage)) {
                Fail(ops::Outcome::CannotRead, why);
                status = ExitStatus();
                continue;
            }
            // Raises the status only from ok, so an earlier read failure is kept. The other way
            // round a later read failure replaces not supported: the order of the files does not
            // hide an unreadable one.
            if (!j["supported"].get<bool>() && status == kOk) status = kNotSupported;
            // Text goes out file by file, while JSON waits until the end, since several reports
            // form one array.
            if (json) all.push_back(j);
            else PrintText(j);
        }
        if (json) {
            // The shape follows the number of files asked for, not of those read: two files of
            // which one can't be read give an array of one, and a single unreadable file gives [].
            const std::string text = all.size() == 1 && files.size() == 1 ? JsonText(all[0]) : JsonText(all);
            std::cout << text << "\n";
        }
        // Sets the gathered status last, so that it is the one the shared variable ends with.
        SetExitStatus(status);
    });
}

}  // namespace tarnell::cli
