// tarnell-cli set --edits: values in the shape of info --json, taken as the
// main window's fields would take them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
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

[[noreturn]] void Refuse(const std::string& key, const std::string& why) { throw Refusal{key + ": " + why}; }

// Every key of the edits must be one that info --json gives for this image.
void CheckKnown(const Json& edits, const Json& shape, const std::string& path) {
    if (edits.is_object() && shape.is_object()) {
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const std::string key = path.empty() ? it.key() : path + "." + it.key();
            if (!shape.contains(it.key())) Refuse(key, "not a key of tarnell-cli info --json");
            CheckKnown(it.value(), shape[it.key()], key);
        }
    } else if (edits.is_array() && shape.is_array() && !shape.empty()) {
        for (size_t i = 0; i < edits.size(); ++i)
            CheckKnown(edits[i], shape[std::min(i, shape.size() - 1)], path + "[" + std::to_string(i) + "]");
    }
}

// A whole number in lo..hi, or null (the field stays as it is).
bool Whole(const Json& v, const std::string& key, long lo, long hi, long* out) {
    if (v.is_null()) return false;
    if (!v.is_number_integer() && !v.is_number_unsigned()) Refuse(key, "expected a whole number, got " + v.dump());
    const long long n = v.get<long long>();
    if (n < lo || n > hi) Refuse(key, std::to_string(n) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    *out = static_cast<long>(n);
    return true;
}

// The member key of o, or nullptr when o does not give it.
const Json* Member(const Json& o, const char* key) { return o.contains(key) ? &o[key] : nullptr; }

const Json& ObjectOf(const Json& v, const std::string& key) {
    if (!v.is_object()) Refuse(key, "expected an object, got " + v.dump());
    return v;
}

// A clock field. A value the edits mark as dimmed (info --json's "core_dimmed",
// "mem_dimmed" of the image it came from) was no field there and is left alone; a
// field this image does not hold (dimmed) takes only the value it shows already.
void TakeClock(const Json& v, const std::string& key, const ClockField& f, bool gf3Mem, bool markedDimmed,
               double* into) {
    if (v.is_null()) return;
    if (!v.is_number()) Refuse(key, "expected a number of MHz, got " + v.dump());
    if (markedDimmed) return;
    const double mhz = v.get<double>();
    if (!std::isfinite(mhz) || mhz < 0 || mhz > f.max_mhz + 1e-9)
        Refuse(key, MhzText(mhz) + " MHz is outside 0 to " + MhzText(f.max_mhz) + " MHz");
    if (f.dimmed) {
        const bool same = f.set && (gf3Mem ? MHzToGf3Word(mhz) == MHzToGf3Word(f.mhz) : MHzToWord(mhz) == MHzToWord(f.mhz));
        if (!same) Refuse(key, "this image does not hold the field (dimmed for its generation and layout)");
        return;
    }
    *into = mhz;
}

void TakeLines(const Json& v, const std::string& key, int area, const Image& img, const std::vector<std::string>& shown,
               int codePage, InfoEdits& box) {
    if (v.is_null()) return;
    if (!v.is_array()) Refuse(key, "expected an array of lines, got " + v.dump());
    std::vector<BoxLine> lines;
    for (size_t k = 0; k < v.size(); ++k) {
        const std::string lineKey = key + "[" + std::to_string(k) + "]";
        if (!v[k].is_string()) Refuse(lineKey, "expected a line of text, got " + v[k].dump());
        std::vector<BoxLine> parts = TextToBoxLines(v[k].get<std::string>(), codePage);
        if (parts.size() > 1) Refuse(lineKey, "a line holds a line break");
        lines.push_back(parts.empty() ? BoxLine{} : parts[0]);
    }
    KeepShownBytes(lines, shown, codePage);
    bool same = lines.size() == shown.size();
    for (size_t k = 0; same && k < lines.size(); ++k) same = !lines[k].unmappable && lines[k].bytes == shown[k];
    if (same) return;  // no edit: the area stays byte for byte as it is
    if (!box.editable) Refuse(key, "info box " + std::to_string(area) + " is read only for this image");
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
            if (!v->is_array()) Refuse("id_words", "expected an array of two numbers, got " + v->dump());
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
        if (!td.selector_visible) Refuse("memory_type_selector", "the selector is hidden for this image");
        t.selector = n;
    }
    if (const Json* v = Member(j, "groups"); v && !v->is_null()) {
        if (!v->is_array()) Refuse("groups", "expected an array of groups, got " + v->dump());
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
                if (f.type.dimmed && !(f.type.set && f.type.value == n))
                    Refuse(key + ".mem_type", "this image does not hold the field (dimmed for its generation and layout)");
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

bool ReadEditsText(const std::string& path, std::string* text, std::string* why) {
    if (path != "-") {
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(path, 1 << 20, &bytes, why)) return false;
        text->assign(bytes.begin(), bytes.end());
        return true;
    }
    text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        *why = "standard input could not be read";
        return false;
    }
    return true;
}

bool ApplyEditsFile(const std::string& text, const Json& shape, const Image& img, const Decoded& d, Edits& e,
                    std::string* refusal, int codePage) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& err) {
        *refusal = std::string("not JSON: ") + err.what();
        return false;
    }
    Edits taken = e;
    try {
        Take(j, shape, img, d, codePage, taken);
    } catch (const Refusal& r) {
        *refusal = r.message;
        return false;
    }
    e = std::move(taken);
    return true;
}

}  // namespace tarnell::cli
