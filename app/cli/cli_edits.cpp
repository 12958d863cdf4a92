// tarnell-cli set --edits: values in the shape of info --json, taken as the
// main window's fields would take them.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "base/text.h"
#include "image/info.h"
#include "base/files.h"
#include "image/tables.h"
#include "ops/save.h"

namespace tarnell::cli {

namespace {

using Json = nlohmann::ordered_json;

struct Refusal {
    std::string message;
};

// The longest key, value or token a refusal shows; a longer one ends in "...".
constexpr size_t kShownMax = 60;

// At most kShownMax bytes of UTF-8 text, cut between characters.
std::string Shortened(const std::string& s) {
    if (s.size() <= kShownMax) return s;
    size_t cut = kShownMax - 3;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut) + "...";
}

[[noreturn]] void Refuse(const std::string& key, const std::string& why) { throw Refusal{Shortened(key) + ": " + why}; }

// The edits are read in a first pass that builds nothing and never recurses: it refuses a key
// given twice, a number no double holds and nesting deeper than the edits' shape has, each naming
// the key, and keeps the text of each number as the file gives it, so that a refusal shows the
// value as given (2^64 - 1 stays 18446744073709551615, 1e3 stays 1e3).
constexpr size_t kMaxNesting = 4;  // {"info": {"area1": {"lines": ["..."]}}}

class EditsScan : public nlohmann::json_sax<Json> {
public:
    std::string refusal;                     // empty: the text may be parsed
    std::map<std::string, std::string> given;  // key -> the number's text as given

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t n) override { return Number(std::to_string(n)); }
    bool number_unsigned(number_unsigned_t n) override { return Number(std::to_string(n)); }
    bool number_float(number_float_t, const string_t& text) override { return Number(text); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        Frame& f = frames_.back();
        f.key = k;
        if (!f.keys.insert(k).second) return Stop(Path(), "given twice (each key may appear once)");
        return true;
    }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& ex) override {
        if (!refusal.empty()) return false;
        if (ex.id == 406) return Stop(Path(), "'" + Shortened(token) + "' is a number too large to take");
        std::string what = ex.what();
        if (what.size() > 200) what = Shortened(what.substr(0, 200));
        refusal = "not JSON: " + what;
        return false;
    }

private:
    struct Frame {
        bool object = false;
        std::string path, key;
        size_t index = 0;
        std::set<std::string> keys;
    };
    std::vector<Frame> frames_;

    // The key of the value that comes next, as a refusal names it: "groups[0].core_mhz".
    std::string Path() const {
        if (frames_.empty()) return "edits";
        const Frame& f = frames_.back();
        if (f.object) return f.path.empty() ? f.key : f.path + "." + f.key;
        return f.path + "[" + std::to_string(f.index) + "]";
    }
    bool Stop(const std::string& key, const std::string& why) {
        refusal = Shortened(key) + ": " + why;
        return false;
    }
    bool Value() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
        return true;
    }
    bool Number(const std::string& text) {
        given[Path()] = text;
        return Value();
    }
    bool Open(bool object) {
        const std::string path = Path();
        if (frames_.size() >= kMaxNesting)
            return Stop(path, "nested deeper than the " + std::to_string(kMaxNesting) + " levels of an edits file");
        frames_.push_back({object, frames_.empty() ? std::string() : path, {}, 0, {}});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return Value();
    }
};

// The numbers' text as the file gives them, for the refusals of Take.
const std::map<std::string, std::string>* g_given = nullptr;
// The edits this image does not hold, "KEY (why)", left out rather than refused.
std::vector<std::string>* g_skipped = nullptr;

void Skip(const std::string& key, const std::string& why) {
    if (g_skipped) g_skipped->push_back(Shortened(key) + " (" + why + ")");
}

constexpr const char* kNotHeld = "this image does not hold the field: dimmed for its generation and layout";

// A value as the file gives it, shortened.
std::string Shown(const Json& v, const std::string& key) {
    if (g_given && v.is_number()) {
        const auto it = g_given->find(key);
        if (it != g_given->end()) return Shortened(it->second);
    }
    return Shortened(v.dump());
}

// Every key of the edits must be one that info --json gives for this image.
void CheckKnown(const Json& edits, const Json& shape, const std::string& path) {
    if (edits.is_object() && shape.is_object()) {
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const std::string key = path.empty() ? it.key() : path + "." + it.key();
            // "file_hex" stands beside a file name that is not UTF-8: a key of info --json too.
            if (!shape.contains(it.key()) && !(path.empty() && it.key() == "file_hex"))
                Refuse(key, "not a key of tarnell-cli info --json");
            if (shape.contains(it.key())) CheckKnown(it.value(), shape[it.key()], key);
        }
    } else if (edits.is_array() && shape.is_array() && !shape.empty()) {
        for (size_t i = 0; i < edits.size(); ++i)
            CheckKnown(edits[i], shape[std::min(i, shape.size() - 1)], path + "[" + std::to_string(i) + "]");
    }
}

// A whole number in lo..hi, or null (the field stays as it is).
bool Whole(const Json& v, const std::string& key, long lo, long hi, long* out) {
    if (v.is_null()) return false;
    if (!v.is_number_integer() && !v.is_number_unsigned()) Refuse(key, "expected a whole number, got " + Shown(v, key));
    const bool inside = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                               : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
    if (!inside) Refuse(key, Shown(v, key) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    *out = static_cast<long>(v.get<int64_t>());
    return true;
}

// The member key of o, or nullptr when o does not give it.
const Json* Member(const Json& o, const char* key) { return o.contains(key) ? &o[key] : nullptr; }

const Json& ObjectOf(const Json& v, const std::string& key) {
    if (!v.is_object()) Refuse(key, "expected an object, got " + Shown(v, key));
    return v;
}

// A clock field. A value the edits mark as dimmed (info --json's "core_dimmed",
// "mem_dimmed" of the image it came from) was no field there and is left alone; a
// field this image does not hold (dimmed) takes only the value it shows already.
void TakeClock(const Json& v, const std::string& key, const ClockField& f, bool gf3Mem, bool markedDimmed,
               double* into) {
    if (v.is_null()) return;
    if (!v.is_number()) Refuse(key, "expected a number of MHz, got " + Shown(v, key));
    if (markedDimmed) return;
    const double mhz = v.get<double>();
    if (!std::isfinite(mhz) || mhz < 0 || mhz > f.max_mhz + 1e-9)
        Refuse(key, Shown(v, key) + " MHz is outside 0 to " + MhzText(f.max_mhz) + " MHz");
    if (f.dimmed) {
        const bool same = f.set && (gf3Mem ? MHzToGf3Word(mhz) == MHzToGf3Word(f.mhz) : MHzToWord(mhz) == MHzToWord(f.mhz));
        if (!same) Skip(key, kNotHeld);
        return;
    }
    *into = mhz;
}

void TakeLines(const Json& v, const std::string& key, int area, const Image& img, const std::vector<std::string>& shown,
               int codePage, InfoEdits& box) {
    if (v.is_null()) return;
    if (!v.is_array()) Refuse(key, "expected an array of lines, got " + Shown(v, key));
    std::vector<BoxLine> lines;
    for (size_t k = 0; k < v.size(); ++k) {
        const std::string lineKey = key + "[" + std::to_string(k) + "]";
        if (!v[k].is_string()) Refuse(lineKey, "expected a line of text, got " + Shown(v[k], lineKey));
        std::vector<BoxLine> parts = TextToBoxLines(v[k].get<std::string>(), codePage);
        if (parts.size() > 1) Refuse(lineKey, "a line holds a line break");
        lines.push_back(parts.empty() ? BoxLine{} : parts[0]);
    }
    KeepShownBytes(lines, shown, codePage);
    bool same = lines.size() == shown.size();
    for (size_t k = 0; same && k < lines.size(); ++k) same = !lines[k].unmappable && lines[k].bytes == shown[k];
    if (same) return;  // no edit: the area stays byte for byte as it is
    if (!box.editable) return Skip(key, "info box " + std::to_string(area) + " is read only for this image");
    const SizeCheck c = area == 1 ? CheckInfo1(img, lines) : CheckInfo2(img, lines);
    if (c.result == kCheckLineRefused) Refuse(key + "[" + std::to_string(c.line) + "]", ops::InfoCheckRefusal(area, c, codePage));
    if (c.result > 0) Refuse(key, ops::InfoCheckRefusal(area, c, codePage));
    box.lines = std::move(lines);
    box.changed = true;
}

void Take(const Json& j, const Json& shape, const Image& img, const Decoded& d, int codePage, Edits& e) {
    if (!j.is_object()) Refuse("edits", "expected one object in the shape of tarnell-cli info --json");
    CheckKnown(j, shape, "");
    TableEdits& t = e.tables;
    const TablesDecoded& td = d.tables;
    long n = 0;
    if (const Json* v = Member(j, "id_words")) {
        if (!v->is_null()) {
            if (!v->is_array()) Refuse("id_words", "expected an array of two numbers, got " + Shown(*v, "id_words"));
            if (v->size() > 2) Refuse("id_words", "there are two identification words");
            for (size_t k = 0; k < v->size(); ++k)
                if (Whole((*v)[k], "id_words[" + std::to_string(k) + "]", 0, 0xFFFF, &n))
                    (k == 0 ? t.id1 : t.id2) = static_cast<uint16_t>(n);
        }
    }
    if (const Json* v = Member(j, "device_id"); v && Whole(*v, "device_id", 0, 0xFFFF, &n))
        t.device_id = static_cast<uint16_t>(n);
    if (const Json* v = Member(j, "image_flag"); v && Whole(*v, "image_flag", 0, 1, &n)) t.image_flag = n;
    if (const Json* v = Member(j, "memory_type_selector"); v && !v->is_null()) {
        Whole(*v, "memory_type_selector", 0, 1, &n);
        if (!td.selector_visible) Skip("memory_type_selector", "the selector is hidden for this image");
        else t.selector = n;
    }
    if (const Json* v = Member(j, "groups"); v && !v->is_null()) {
        if (!v->is_array()) Refuse("groups", "expected an array of groups, got " + Shown(*v, "groups"));
        if (v->size() > kGroups) Refuse("groups[" + std::to_string(kGroups) + "]", "there are 16 groups, 0 to 15");
        for (int g = 0; g < static_cast<int>(v->size()); ++g) {
            const std::string key = "groups[" + std::to_string(g) + "]";
            const Json& o = (*v)[static_cast<size_t>(g)];
            if (o.is_null()) continue;
            ObjectOf(o, key);
            const GroupFields& f = td.groups[g];
            GroupValues& gv = t.groups[g];
            auto marked = [&o](const char* flag) { return o.contains(flag) && o[flag].is_boolean() && o[flag].get<bool>(); };
            if (o.contains("core_mhz"))
                TakeClock(o["core_mhz"], key + ".core_mhz", f.core, false, marked("core_dimmed"), &gv.core_mhz);
            if (o.contains("mem_mhz"))
                TakeClock(o["mem_mhz"], key + ".mem_mhz", f.mem, img.GeForce == 3, marked("mem_dimmed"), &gv.mem_mhz);
            if (o.contains("mem_type") && Whole(o["mem_type"], key + ".mem_type", 0, kMemTypeMax, &n) &&
                !marked("type_dimmed")) {
                if (f.type.dimmed && !(f.type.set && f.type.value == n)) Skip(key + ".mem_type", kNotHeld);
                if (!f.type.dimmed) gv.mem_type = static_cast<uint16_t>(n);
            }
        }
    }
    if (const Json* v = Member(j, "info"); v && !v->is_null()) {
        ObjectOf(*v, "info");
        for (int area : {1, 2}) {
            const std::string name = "area" + std::to_string(area);
            if (!v->contains(name) || (*v)[name].is_null()) continue;
            const Json& a = ObjectOf((*v)[name], "info." + name);
            if (a.contains("lines"))
                TakeLines(a["lines"], "info." + name + ".lines", area, img, area == 1 ? d.info.lines1 : d.info.lines2, codePage,
                          area == 1 ? e.info1 : e.info2);
        }
    }
}

}  // namespace

ops::Outcome ReadEditsText(const std::string& path, std::string* text, std::string* why) {
    const std::string name = path == "-" ? "standard input" : path;
    std::vector<uint8_t> bytes;
    if (path != "-") {
        if (!ReadFileBytes(path, kEditsMax + 1, &bytes, why)) return ops::Outcome::CannotRead;
        text->assign(bytes.begin(), bytes.end());
    } else {
        // Read from the descriptor itself: a read that fails (standard input closed, a folder, an
        // I/O error) is told as such, not taken for the end of an empty file.
        text->assign(kEditsMax + 1, '\0');
        int error = 0;
        text->resize(ReadFully(STDIN_FILENO, text->data(), text->size(), &error));
        if (error) {
            *why = name + ": " + (error == EBADF    ? std::string("it is closed")
                               : error == EISDIR ? std::string("is a folder")
                                                 : std::string(std::strerror(error)));
            text->clear();
            return ops::Outcome::CannotRead;
        }
    }
    if (text->size() > kEditsMax) {
        *why = name + ": more than the 1 MiB (1048576 bytes) an edits file may hold";
        text->clear();
        return ops::Outcome::Refused;
    }
    return ops::Outcome::Done;
}

bool ApplyEditsFile(const std::string& text, const Json& shape, const Image& img, const Decoded& d, Edits& e,
                    std::string* refusal, int codePage, std::vector<std::string>* skipped) {
    EditsScan scan;
    if (!Json::sax_parse(text, &scan) || !scan.refusal.empty()) {
        *refusal = scan.refusal.empty() ? std::string("not JSON") : scan.refusal;
        return false;
    }
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& err) {  // the scan has taken every text the parser takes
        *refusal = std::string("not JSON: ") + err.what();
        return false;
    }
    Edits taken = e;
    std::vector<std::string> left;
    g_given = &scan.given;
    g_skipped = &left;
    try {
        Take(j, shape, img, d, codePage, taken);
    } catch (const Refusal& r) {
        *refusal = r.message;
        g_given = nullptr;
        g_skipped = nullptr;
        return false;
    }
    g_given = nullptr;
    g_skipped = nullptr;
    e = std::move(taken);
    if (skipped) *skipped = std::move(left);
    return true;
}

}  // namespace tarnell::cli
