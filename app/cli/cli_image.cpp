// tarnell-cli set and checksum: the window's edits and the save, without a window.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "base/text.h"
#include "font/codepage.h"
#include "image/decode.h"
#include "image/identify.h"
#include "image/info.h"
#include "base/safe_file.h"
#include "image/tables.h"
#include "image/writeback.h"
#include "ops/load.h"
#include "ops/save.h"

namespace tarnell::cli {

namespace {

// A refusal: the message goes to standard error, the verb ends with status 1.
struct Refused {
    // Thrown by the parsing helpers and by RunSet's own checks, and caught at one place in RunSet.
    // This lets a check deep in a loop give up the whole edit without passing a result back
    // through each level.
    std::string message;
};

}  // namespace

// Cuts the text at line feeds and encodes each piece in the code page. The code page must be a
// known one, because the table pointer is used without a test; RunSet makes sure of that with
// TakeTextCodePage. Empty lines inside the text stay as empty box lines.
std::vector<BoxLine> TextToBoxLines(const std::string& text, int codePage) {
    const font::CodePageChars* cp = font::CodePageCharacters(codePage);
    std::vector<BoxLine> lines;
    size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte order mark is not text
    while (i < text.size()) {
        // Without a further line feed the rest of the text is the last line: "A\nB" gives two
        // lines, and so does "A\nB\n", since the loop ends when i reaches the size.
        size_t end = text.find('\n', i);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        // CR LF ends a line as LF does: a line's trailing CRs are line end, not text.
        size_t stop = end;
        while (stop > i && text[stop - 1] == '\r') --stop;
        // A character the code page lacks does not stop the loop. The line is stored with its
        // column and the refused part, so that the trouble can be told later.
        const font::EncodedLine enc = font::EncodeUtf8Line(*cp, text.substr(i, stop - i));
        lines.push_back({enc.bytes, enc.column != 0, enc.column, enc.refused});
        // After the last line this goes one past the size, which ends the loop as well.
        i = end + 1;
        // The last piece can be empty here only if it held nothing but CRs: in "A\n\r" the second
        // piece shrinks to nothing and is dropped, leaving one line.
        if (last && lines.back().bytes.empty() && !lines.back().unmappable) lines.pop_back();
    }
    return lines;
}

// Keeps a line's original bytes when its new text reads the same as the shown one. Different bytes
// may show as the same character, and encoding the text again would then change bytes of a line
// the user left alone.
void KeepShownBytes(std::vector<BoxLine>& lines, const std::vector<std::string>& shown, int codePage) {
    const font::CodePageChars& cp = *font::CodePageCharacters(codePage);
    // Lines are matched by position and lines beyond the shorter list stay as encoded. A line
    // inserted at the top shifts the rest, so each is then compared with its former neighbour.
    for (size_t k = 0; k < lines.size() && k < shown.size(); ++k)
        if (!lines[k].unmappable && font::TextToUtf8(cp, lines[k].bytes) == font::TextToUtf8(cp, shown[k]))
            lines[k].bytes = shown[k];
}


namespace {

// Reads the file with a limit of 1 << 20, or 1,048,576 bytes. The bytes are handed on as they are;
// byte order mark, line ends and encoding are left to TextToBoxLines.
bool ReadText(const std::string& path, std::string* text, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, 1 << 20, &bytes, why)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

// "G=VALUE" with G a group 0..15 or "all".
void ParseGroupValue(const std::string& arg, const char* what, std::vector<int>* groups, double* value) {
    // Splits at the first equals sign: "3=250" gives group "3" and value "250".
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) throw Refused{std::string(what) + ": expected G=VALUE, got '" + arg + "'"};
    const std::string g = arg.substr(0, eq), v = arg.substr(eq + 1);
    // The caller reuses one vector for several options. Without this, groups of an earlier option
    // would get the value of this one too.
    groups->clear();
    if (g == "all") {
        for (int k = 0; k < kGroups; ++k) groups->push_back(k);
    } else {
        char* end = nullptr;
        const long n = std::strtol(g.c_str(), &end, 10);
        // The empty test is needed on its own: strtol on "" leaves end at the terminator and
        // returns 0, which would pass as group 0. A number too large comes back as the largest
        // long and fails the range test.
        if (g.empty() || *end || n < 0 || n >= kGroups)
            throw Refused{std::string(what) + ": group '" + g + "' is not 0 to 15 or 'all'"};
        groups->push_back(static_cast<int>(n));
    }
    char* end = nullptr;
    *value = std::strtod(v.c_str(), &end);
    // isfinite turns away "nan" and "inf", which strtod accepts, and also a number too large such
    // as 1e999. The callers rely on this, since a NaN would pass their comparisons with the
    // limits.
    if (v.empty() || *end || !std::isfinite(*value))
        throw Refused{std::string(what) + ": '" + v + "' is not a number"};
}

// Base 0 lets the prefix choose: "110" is 110, "0x110" is 272 and "0110" is octal, 72. The result
// fits 16 bits, so the callers may cast it without loss.
long ParseWord(const std::string& v, const char* what) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 0);
    if (v.empty() || *end || n < 0 || n > 0xFFFF) throw Refused{std::string(what) + ": '" + v + "' is not 0 to 65535"};
    return n;
}

// Sets a clock field as the window would accept it: usable, within its range.
void SetClock(const ClockField& f, const char* name, int g, double mhz, double* into) {
    const std::string field = std::string(name) + " of group " + std::to_string(g);
    // Comes before the range test, so that a dimmed field is told as such whatever the value.
    if (f.dimmed) throw Refused{field + " is dimmed for this image; refused"};
    // The small allowance covers rounding at the upper limit: with a maximum of 300, a value of
    // 300.0000000001 passes and 300.001 is refused. A value is stored as given, not cut to the
    // limit.
    if (mhz < 0 || mhz > f.max_mhz + 1e-9)
        throw Refused{field + ": " + MhzText(mhz) + " MHz is outside 0 to " + MhzText(f.max_mhz) + " MHz"};
    *into = mhz;
}

// The options of set, kept between parsing and the callback.
struct SetOptions {
    std::string file, out;
    // Raw G=VALUE texts in command line order, parsed in RunSet, where the decoded image gives the
    // limits.
    std::vector<std::string> core, mem, memtype;
    // Kept as text so that an empty string can stand for an option not given; a number would have
    // no value to spare for that.
    std::string device_id, id1, id2, image_flag, selector, info1, info2;
    std::string edits;  // an edits file, taken before the other options
    int code_page = 437;  // the info boxes' text is encoded in it
};

// Loads the image, fills the edits from what was decoded, lays the edits file and then the options
// over them, and saves once at the end. A refusal on the way drops the edits as a whole, so no
// part of them is written.
void RunSet(const SetOptions& o) {
    // Must come before the info texts are handled, since TextToBoxLines and KeepShownBytes use the
    // code page's table without a test for null.
    if (!TakeTextCodePage(o.code_page)) return;
    Image img;
    std::string why;
    const ops::ImageLoad load = ops::LoadImageFile(o.file, img);
    if (!load.read) return Fail(load.outcome(), load.read_error);
    if (!load.supported()) return Fail(load.outcome(), o.file + ": I think, this isn't GeForce BIOS");
    const Decoded& d = load.decoded;
    // The edits start out as the decoded values, so a field without an option or an entry in the
    // edits file goes into the save with the value it had.
    Edits e = EditsFromDecoded(d);
    e.info1.code_page = e.info2.code_page = o.code_page;
    // The checks below read t, the image as loaded, while new values go into e. An earlier edit
    // therefore can't change what a later one is allowed to do.
    const TablesDecoded& t = d.tables;
    if (!o.edits.empty()) {
        std::string text, refusal;
        nlohmann::ordered_json shape;
        if (const ops::Outcome read = ReadEditsText(o.edits, &text, &why); read != ops::Outcome::Done)
            return Fail(read, why);
        // The report on the same image serves as the shape the edits are held against. It reads
        // o.file a second time, so the file must still be there.
        if (!InfoReport(o.file, &shape, &why)) return Fail(kUsage, o.file + ": " + why);
        const std::string name = o.edits == "-" ? std::string("standard input") : o.edits;
        std::vector<std::string> skipped;
        if (!ApplyEditsFile(text, shape, img, d, e, &refusal, o.code_page, &skipped))
            return Fail(kNotSupported, name + ": " + refusal);
        // Skipped entries are told on standard error and the verb goes on; they have no effect on
        // the exit status.
        for (const std::string& s : skipped) std::fprintf(stderr, "tarnell-cli: %s: skipped: %s\n", name.c_str(), s.c_str());
    }
    try {
        std::vector<int> groups;
        double v = 0;
        // Options apply in order and the last one wins: "all=300" followed by "3=250" leaves group
        // 3 at 250 and the others at 300. With "all", a single dimmed group refuses the whole
        // edit.
        for (const std::string& a : o.core) {
            ParseGroupValue(a, "--core", &groups, &v);
            for (int g : groups) SetClock(t.groups[g].core, "core clock", g, v, &e.tables.groups[g].core_mhz);
        }
        for (const std::string& a : o.mem) {
            ParseGroupValue(a, "--mem", &groups, &v);
            for (int g : groups) SetClock(t.groups[g].mem, "memory clock", g, v, &e.tables.groups[g].mem_mhz);
        }
        for (const std::string& a : o.memtype) {
            ParseGroupValue(a, "--memtype", &groups, &v);
            for (int g : groups) {
                const std::string field = "memory type of group " + std::to_string(g);
                if (t.groups[g].type.dimmed) throw Refused{field + " is dimmed for this image; refused"};
                // The value comes as a double, so a fraction such as 2.5 has to be refused here;
                // the cast below would silently drop it. A 0x prefix works because strtod reads
                // hexadecimal.
                if (v < 0 || v > kMemTypeMax || v != std::floor(v))
                    throw Refused{field + ": " + a.substr(a.find('=') + 1) + " is not 0 to 65535"};
                e.tables.groups[g].mem_type = static_cast<uint16_t>(v);
            }
        }
        if (!o.device_id.empty()) e.tables.device_id = static_cast<uint16_t>(ParseWord(o.device_id, "--device-id"));
        if (!o.id1.empty()) e.tables.id1 = static_cast<uint16_t>(ParseWord(o.id1, "--id1"));
        if (!o.id2.empty()) e.tables.id2 = static_cast<uint16_t>(ParseWord(o.id2, "--id2"));
        if (!o.image_flag.empty()) {
            if (o.image_flag != "0" && o.image_flag != "1") throw Refused{"--image-flag: expected 0 or 1"};
            e.tables.image_flag = o.image_flag == "1";
        }
        if (!o.selector.empty()) {
            // A hidden selector is refused whatever the value, hence before the value is checked.
            if (!t.selector_visible) throw Refused{"memory type selector is hidden for this image; refused"};
            if (o.selector != "0" && o.selector != "1") throw Refused{"--selector: expected 1 or 0"};
            e.tables.selector = o.selector == "1";
        }
        // Holds references, so a copy of a Box still writes to the edits in e, and both info boxes
        // can go through one loop.
        struct Box {
            const std::string& path;
            InfoEdits& edits;
            int area;
        };
        for (Box b : {Box{o.info1, e.info1, 1}, Box{o.info2, e.info2, 2}}) {
            if (b.path.empty()) continue;
            const std::string name = "info box " + std::to_string(b.area);
            if (!b.edits.editable) throw Refused{name + " is read only for this image; refused"};
            std::string text;
            // An unreadable text file is a usage error, unlike the refusals, so it does not go
            // through Refused.
            if (!ReadText(b.path, &text, &why)) {
                Fail(kUsage, why);
                return;
            }
            b.edits.lines = TextToBoxLines(text, o.code_page);
            // Must follow the encoding, because it compares the encoded lines with the decoded
            // ones of the same area.
            KeepShownBytes(b.edits.lines, b.area == 1 ? d.info.lines1 : d.info.lines2, o.code_page);
            // Set for a box that was given, even if its text equals the shown lines.
            b.edits.changed = true;
        }
    } catch (const Refused& r) {
        // Every Refused thrown above lands here, before the output is looked at, and e is dropped
        // with the function.
        return Fail(kNotSupported, r.message);
    }

    ops::SaveTarget target(o.out);
    if (!OutputTarget(o.out, &target)) return;
    const ops::SaveResult r = ops::SaveEditedImage(img, e, target);
    if (r.outcome == ops::Outcome::CannotWrite) return Fail(r.outcome, "File write error! " + r.why);
    if (!r.done()) return Fail(r.outcome, r.why);
    SetExitStatus(kOk);
}

struct ChecksumOptions {
    std::string file, out;
    bool fix = false, json = false;
};

// Reads the image without asking whether it is a supported one, so the report also works for files
// the set verb refuses.
void RunChecksum(const ChecksumOptions& o) {
    Image img;
    const ops::ImageLoad load = ops::ReadImageFile(o.file, img);
    if (!load.read) return Fail(load.outcome(), load.read_error);
    ops::SaveTarget target(o.out);
    // Settled before the report, so that a refused output ends the verb with nothing printed.
    // Without --fix the target is not used.
    if (o.fix && !OutputTarget(o.out, &target)) return;
    const ops::ChecksumState sum = ops::ChecksumOf(img);
    // The length comes from the image, so it is checked before it becomes the buffer size used
    // below.
    if (const std::string p = ops::SaveSizeProblem(sum.length); !p.empty()) return Fail(kNotSupported, o.file + ": " + p);
    // From here on the image ends at this length, for the report and for the write: 65536 bytes
    // put the last byte at 0xFFFF.
    img.bufsize = sum.length;
    const uint8_t stored = sum.stored, needed = sum.needed;
    if (o.json) {
        nlohmann::ordered_json j;
        PutName(j, "file", o.file);
        j["size"] = img.bufsize;
        j["offset"] = img.bufsize - 1;
        j["stored"] = stored;
        j["needed"] = needed;
        j["ok"] = stored == needed;
        std::cout << JsonText(j) << "\n";
    } else {
        std::printf("%s: %d bytes, last byte at 0x%04X: stored 0x%02X, needed 0x%02X (%s)\n", o.file.c_str(),
                    img.bufsize, img.bufsize - 1, stored, needed, stored == needed ? "ok" : "wrong");
    }
    // The report is already out and shows the byte as it was found. If the write then fails, the
    // status tells so although the report was printed.
    if (o.fix) {
        const ops::SaveResult r = ops::WriteImageFile(img, target);
        if (!r.done()) return Fail(r.outcome, "File write error! " + r.why);
    }
    // A wrong checksum does not change the status; a script has to read "ok" in the JSON report.
    SetExitStatus(kOk);
}

}  // namespace

void RegisterImageVerbs(CLI::App& app) {
    // Static because CLI11 writes the parsed values into it after this function has returned.
    static SetOptions so;
    auto* set = app.add_subcommand(
        "set", "Apply edits as the main window's fields would take them, then save as the save command does");
    set->add_option("FILE", so.file, "Image file to edit")->required();
    set->add_option("-o,--output", so.out, "File to write (written only when every edit is accepted)")->required();
    set->add_option("--core", so.core, "Core clock of group G in MHz: G=MHZ, G is 0-15 or 'all'");
    set->add_option("--mem", so.mem, "Memory clock of group G in MHz: G=MHZ");
    set->add_option("--memtype", so.memtype, "Memory type of group G: G=N (0-65535, 0x prefix for hexadecimal)");
    set->add_option("--device-id", so.device_id, "PCI device id (0-65535, 0x prefix for hexadecimal)");
    set->add_option("--id1", so.id1, "First identification word (word 0x54)");
    set->add_option("--id2", so.id2, "Second identification word (word 0x56)");
    set->add_option("--image-flag", so.image_flag, "Image flag, bit 0 of byte 0x48: 0 or 1");
    set->add_option("--selector", so.selector, "Memory type selector: 1 (bits 00) or 0 (bits 11)");
    set->add_option("--info1", so.info1, "Text file for info box 1: one string per line, UTF-8, characters of the --codepage");
    set->add_option("--info2", so.info2, "Text file for info box 2");
    set->add_option("--codepage", so.code_page,
                    "Code page the text of --info1, --info2 and the edits' info lines is written in (default 437)")
        ->check(CLI::Range(0, 65535));
    set->add_option("--edits", so.edits,
                    "JSON file of edits in the shape of 'info --json' ('-' for standard input): any of id_words, "
                    "device_id, image_flag, memory_type_selector, groups[G].core_mhz|mem_mhz|mem_type, "
                    "info.area1.lines, info.area2.lines; null leaves a field as it is, and the other keys info --json "
                    "gives are read and left alone. The other options apply after the file.");
    set->footer("A field the main window would dim, a hidden selector or a read-only info box given as an option is "
                "refused (in the edits file it is skipped and listed); so is everything the save command refuses. "
                "OUT is then not written (exit status 1).");
    set->callback([set] {
        // RunSet takes an empty string as an option not given. Without this test an empty value,
        // say from an unset shell variable, would be passed over in silence.
        if (NoEmptyValues(*set, {"--device-id", "--id1", "--id2", "--image-flag", "--selector", "--info1", "--info2",
                                 "--edits"}))
            RunSet(so);
    });

    static ChecksumOptions co;
    auto* sum = app.add_subcommand("checksum", "Report the stored and the needed last byte of an image");
    sum->add_option("FILE", co.file, "Image file")->required();
    auto* fix = sum->add_flag("--fix", co.fix, "Write the image with the needed last byte to OUT");
    sum->add_option("-o,--output", co.out, "File to write with --fix (the image's length-byte x 512 bytes)")->needs(fix);
    // The two options need each other, so --fix without a file and a file without --fix are both
    // usage errors. This half has to wait until --output exists.
    fix->needs(sum->get_option("--output"));
    sum->add_flag("--json", co.json, "Report as JSON");
    sum->callback([] { RunChecksum(co); });
}

}  // namespace tarnell::cli
