#include "app/field_ranges.h"

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "base/text.h"

#include <cstdio>

namespace tarnell::app {

namespace {

std::string FieldName(int id) {
    if (id == MAIN_CORE_CLK) return "The core clock of the running card";
    if (id == MAIN_MEM_CLK) return "The memory clock of the running card";
    for (int g = 0; g < 16; ++g) {
        if (id == CoreClkCtl[g]) return "The core clock of group " + std::to_string(g);
        if (id == MemClkCtl[g]) return "The memory clock of group " + std::to_string(g);
    }
    return "A field";
}

std::string Number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

}  // namespace

std::vector<int> GroupClockFields() {
    std::vector<int> ids;
    for (int g = 0; g < 16; ++g) ids.insert(ids.end(), {CoreClkCtl[g], MemClkCtl[g]});
    return ids;
}

bool RefuseOutOfRange(const std::vector<int>& fields, const std::string& nothingDone) {
    for (int id : fields) {
        int out = 0, dimmed = 0, visible = 1;
        GetCtrlAttribute(mp, id, ATTR_OUT_OF_RANGE, &out);
        GetCtrlAttribute(mp, id, ATTR_DIMMED, &dimmed);
        GetCtrlAttribute(mp, id, ATTR_VISIBLE, &visible);
        if (!out || dimmed || !visible) continue;
        double v = 0, lo = 0, hi = 0;
        GetCtrlVal(mp, id, &v);
        GetCtrlAttribute(mp, id, ATTR_MIN_VALUE, &lo);
        GetCtrlAttribute(mp, id, ATTR_MAX_VALUE, &hi);
        const std::string text = FieldName(id) + " holds " + Number(v) + " MHz, outside its range of " + Number(lo) +
                                 " to " + Number(hi) + " MHz.\n" + nothingDone;
        MessagePopup("Out of range", text.c_str());
        SetActiveCtrl(mp, id);
        return true;
    }
    return false;
}

}  // namespace tarnell::app
