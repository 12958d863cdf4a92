#include "app/edit_marks.h"

#include <map>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"
#include "app/window_title.h"

namespace tarnell::app {

namespace {

// What the window's editable fields and the image hold at one moment.
struct Snapshot {
    std::map<int, double> values;  // numeric fields by control id
    std::vector<BoxLine> lines1, lines2;
    std::vector<uint8_t> image;    // the image's bytes (a replaced font shows here)
};

std::vector<int> NumericFields() {
    std::vector<int> ids{MAIN_ID1, MAIN_ID2, MAIN_DEVICE_ID, MAIN_IMAGE_FLAG, MAIN_MEM_SELECTOR};
    for (int g = 0; g < 16; ++g) ids.insert(ids.end(), {CoreClkCtl[g], MemClkCtl[g], MemTypeCtl[g]});
    return ids;
}

bool IsClock(int id) {
    for (int g = 0; g < 16; ++g)
        if (id == CoreClkCtl[g] || id == MemClkCtl[g]) return true;
    return false;
}

Snapshot Take() {
    Snapshot s;
    for (int id : NumericFields()) {
        double v = 0;
        if (IsClock(id)) {
            GetCtrlVal(mp, id, &v);
        } else {
            int n = 0;
            GetCtrlVal(mp, id, &n);
            v = n;
        }
        s.values[id] = v;
    }
    s.lines1 = ReadBoxLines(MAIN_INFO1);
    s.lines2 = ReadBoxLines(MAIN_INFO2);
    s.image.assign(buff.begin(), buff.begin() + ImageExtent(bufsize));
    return s;
}

bool SameLines(const std::vector<BoxLine>& a, const std::vector<BoxLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].bytes != b[k].bytes || a[k].unmappable != b[k].unmappable) return false;
    return true;
}

// A field the image holds: neither dimmed nor hidden.
bool Holds(int id) {
    int dimmed = 0, visible = 1;
    GetCtrlAttribute(mp, id, ATTR_DIMMED, &dimmed);
    GetCtrlAttribute(mp, id, ATTR_VISIBLE, &visible);
    return !dimmed && visible;
}

Snapshot g_base;
bool g_pending = false;

int WatchChange(int, int, int, void*, int, int) {
    RefreshEditMarks();
    return 0;
}

}  // namespace

void TakeEditBaseline() {
    // Installed on the window as it is now (a window loaded anew has no watcher yet).
    InstallPanelChangeWatcher(mp, WatchChange);
    g_base = Take();
    RefreshEditMarks();
}

void RefreshEditMarks() {
    const Snapshot now = Take();
    bool any = false;
    for (const auto& [id, v] : now.values) {
        const bool mark = Holds(id) && g_base.values[id] != v;
        SetCtrlAttribute(mp, id, ATTR_TEXT_BOLD, mark ? 1 : 0);
        any |= mark;
    }
    for (int box : {MAIN_INFO1, MAIN_INFO2}) {
        const bool mark = !SameLines(box == MAIN_INFO1 ? now.lines1 : now.lines2,
                                     box == MAIN_INFO1 ? g_base.lines1 : g_base.lines2);
        SetCtrlAttribute(mp, box, ATTR_TEXT_BOLD, mark ? 1 : 0);
        any |= mark;
    }
    any |= now.image != g_base.image;
    g_pending = any;
    TitleEditPending(any);
}

bool EditsPending() { return g_pending; }

}  // namespace tarnell::app
