/*
 * Checks a list of main-window controls and stops at the first usable one whose value lies outside
 * its limits. The two list builders give callers the ids to pass in, and RefuseOutOfRange asks the
 * window for each one's state. On a hit it builds the message with the naming and formatting
 * helpers, which choose hexadecimal or MHz by control id. Groups are numbered 0 to 15, matching
 * the control tables' indexes.
 */
#include "app/field_ranges.h"

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "base/text.h"

#include <cmath>
#include <cstdio>

namespace tarnell::app {

namespace {

std::string FieldName(int id) {
    if (id == MAIN_CORE_CLK) return "The core clock of the running card";
    if (id == MAIN_MEM_CLK) return "The memory clock of the running card";
    if (id == MAIN_ID1) return "The first identification word";
    if (id == MAIN_ID2) return "The second identification word";
    if (id == MAIN_DEVICE_ID) return "The PCI device id";
    for (int g = 0; g < 16; ++g) {
        if (id == CoreClkCtl[g]) return "The core clock of group " + std::to_string(g);
        if (id == MemClkCtl[g]) return "The memory clock of group " + std::to_string(g);
        if (id == MemTypeCtl[g]) return "The memory type of group " + std::to_string(g);
    }
    return "A field";
}

// The hexadecimal fields: the identification words, the device id, the memory types.
bool IsHexField(int id) {
    if (id == MAIN_ID1 || id == MAIN_ID2 || id == MAIN_DEVICE_ID) return true;
    for (int g = 0; g < 16; ++g)
        if (id == MemTypeCtl[g]) return true;
    return false;
}

// A value as its field shows it: "0x12345" (at least four digits), "700.00 MHz".
std::string ValueText(int id, double v) {
    // A negative value is printed in decimal, because the cast to an unsigned type would turn -1
    // into 2^64 - 1.
    if (IsHexField(id)) return v < 0 ? std::to_string(std::llround(v)) : Hex(static_cast<uint64_t>(std::llround(v)), 4);
    char b[64];
    std::snprintf(b, sizeof b, "%.2f MHz", v);
    return b;
}

// Clock limits share one unit at the end: 0 and 655.35 give "0.00 to 655.35 MHz".
std::string RangeText(int id, double lo, double hi) {
    if (IsHexField(id)) return ValueText(id, lo) + " to " + ValueText(id, hi);
    char b[96];
    std::snprintf(b, sizeof b, "%.2f to %.2f MHz", lo, hi);
    return b;
}

}  // namespace

std::vector<int> GroupClockFields() {
    std::vector<int> ids;
    for (int g = 0; g < 16; ++g) ids.insert(ids.end(), {CoreClkCtl[g], MemClkCtl[g]});
    return ids;
}

std::vector<int> SavedFields() {
    std::vector<int> ids{MAIN_ID1, MAIN_ID2, MAIN_DEVICE_ID};
    for (int g = 0; g < 16; ++g) ids.insert(ids.end(), {CoreClkCtl[g], MemClkCtl[g], MemTypeCtl[g]});
    return ids;
}

bool RefuseOutOfRange(const std::vector<int>& fields, const std::string& nothingDone) {
    // The order of the list decides which field is reported when several are out of range; the
    // rest surface on later attempts.
    for (int id : fields) {
        // The starting values describe a usable field that is in range.
        int out = 0, dimmed = 0, visible = 1;
        GetCtrlAttribute(mp, id, ATTR_OUT_OF_RANGE, &out);
        GetCtrlAttribute(mp, id, ATTR_DIMMED, &dimmed);
        GetCtrlAttribute(mp, id, ATTR_VISIBLE, &visible);
        if (!out || dimmed || !visible) continue;
        double v = 0, lo = 0, hi = 0;
        GetCtrlVal(mp, id, &v);
        GetCtrlAttribute(mp, id, ATTR_MIN_VALUE, &lo);
        GetCtrlAttribute(mp, id, ATTR_MAX_VALUE, &hi);
        const std::string text = FieldName(id) + " holds " + ValueText(id, v) + ", outside its range of " +
                                 RangeText(id, lo, hi) + ".\n" + nothingDone;
        MessagePopup("Out of range", text.c_str());
        SetActiveCtrl(mp, id);
        return true;
    }
    return false;
}

}  // namespace tarnell::app
