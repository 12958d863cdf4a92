#include "app/edit_marks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"
#include "app/sign_on_text.h"
#include "app/status_bar.h"
#include "app/window_title.h"

namespace tarnell::app {

namespace {

// What the window's editable fields and the image hold at one moment.
struct Snapshot {
    std::map<int, double> values;  // numeric fields by control id
    std::vector<BoxLine> lines1, lines2;
    std::string text1, text2;      // the boxes' text as they show it, to put back exactly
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
    GetCtrlVal(mp, MAIN_INFO1, &s.text1);
    GetCtrlVal(mp, MAIN_INFO2, &s.text2);
    s.image.assign(buff.begin(), buff.begin() + ImageExtent(bufsize));
    return s;
}

// The fields as they show while the user types: a field's typed text counts as its value
// (the marks follow the keystrokes; the history takes the value once the field takes it).
Snapshot AsTyped(Snapshot s) {
    for (auto& [id, v] : s.values) {
        double typed = v;
        if (GetCtrlTypedVal(mp, id, &typed) == 0) v = IsClock(id) ? typed : static_cast<double>(std::llround(typed));
    }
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

bool Same(const Snapshot& a, const Snapshot& b) {
    return a.values == b.values && a.text1 == b.text1 && a.text2 == b.text2 && SameLines(a.lines1, b.lines1) &&
           SameLines(a.lines2, b.lines2) && a.image == b.image;
}

Snapshot g_base;
bool g_pending = false;
// A field's typed text, not taken yet, differs from the value the history holds: taking it
// will be one more edit.
bool g_typedPending = false;

// The edit history since the last open, read or save: g_history[0] is what the image held
// then, g_history[g_at] what the window and the image hold now; the entries after g_at are
// the edits undone, which Redo makes again until a new edit drops them.
constexpr size_t kMaxHistory = 256;
std::vector<Snapshot> g_history;
size_t g_at = 0;
int g_lastBox = -1;  // typing on in the same info box stays one edit
// Steps on in the same numeric field (arrow and Page keys, the wheel) stay one edit, until
// another field or box changes, a command starts or the field loses the focus.
int g_stepField = -1;

void Record(const Snapshot& now, int control, bool stepped) {
    if (g_history.empty()) {
        g_history = {now};
        g_at = 0;
        return;
    }
    if (Same(now, g_history[g_at])) return;
    g_history.resize(g_at + 1);
    const bool box = control == MAIN_INFO1 || control == MAIN_INFO2;
    const bool foldIn = g_at > 0 && ((box && control == g_lastBox) || (stepped && control == g_stepField));
    g_lastBox = box ? control : -1;
    g_stepField = stepped ? control : -1;
    if (foldIn) {
        g_history[g_at] = now;
        // Stepped or typed back to what was there before: no edit is left.
        if (Same(now, g_history[g_at - 1])) {
            g_history.pop_back();
            --g_at;
            g_lastBox = g_stepField = -1;  // the next step or key starts an edit of its own
        }
        return;
    }
    g_history.push_back(now);
    ++g_at;
    if (g_history.size() > kMaxHistory) {  // the oldest edit goes; what was opened stays
        g_history.erase(g_history.begin() + 1);
        --g_at;
    }
}

void RefreshMarks(int control, bool typing = false, bool stepped = false);

int WatchChange(int, int control, int event, void*, int how, int) {
    if (event == EVENT_COMMIT || event == EVENT_LOST_FOCUS) {
        g_stepField = -1;  // the next step is an edit of its own
        return 0;
    }
    RefreshMarks(control, event == EVENT_TEXT_TYPED, event == EVENT_VAL_CHANGED && how == VAL_BY_STEP);
    return 0;
}

// Puts the window's fields, the boxes and the image back as the snapshot has them (a value
// typed outside a field's range as it was typed). The card is not touched: its live clock
// fields are no part of a snapshot.
void Restore(const Snapshot& s) {
    for (const auto& [id, v] : s.values) SetCtrlTypedVal(mp, id, v);
    SetCtrlVal(mp, MAIN_INFO1, s.text1);
    SetCtrlVal(mp, MAIN_INFO2, s.text2);
    // A box differs from what the image holds only while its text differs from the baseline's.
    Info1changed = SameLines(s.lines1, g_base.lines1) ? 0 : 1;
    Info2changed = SameLines(s.lines2, g_base.lines2) ? 0 : 1;
    if (s.image.size() <= buff.size()) std::copy(s.image.begin(), s.image.end(), buff.begin());
    RefreshSignOnText();
    g_lastBox = g_stepField = -1;
    RefreshMarks(-1);
}

}  // namespace

void TakeEditBaseline() {
    // Installed on the window as it is now (a window loaded anew has no watcher yet).
    InstallPanelChangeWatcher(mp, WatchChange);
    g_base = Take();
    g_history = {g_base};
    g_at = 0;
    g_lastBox = g_stepField = -1;
    RefreshEditMarks();
}

bool CanUndo() { return g_at > 0 || g_typedPending; }
// Taking a typed value drops what could be redone.
bool CanRedo() { return !g_typedPending && g_at + 1 < g_history.size(); }

bool UndoLastEdit() {
    if (!CanUndo()) return false;
    --g_at;
    Restore(g_history[g_at]);
    return true;
}

bool RedoLastEdit() {
    if (!CanRedo()) return false;
    ++g_at;
    Restore(g_history[g_at]);
    return true;
}

bool RevertToBaseline() {
    if (g_history.empty() || Same(Take(), g_base)) return false;
    Restore(g_base);  // an edit of its own: Undo brings back what was there before
    return true;
}

void RefreshEditMarks() { RefreshMarks(-1); }

namespace {

void ShowHistoryCommands() {
    SetCtrlAttribute(mp, MAIN_UNDO, ATTR_DIMMED, CanUndo() ? 0 : 1);
    SetCtrlAttribute(mp, MAIN_REDO, ATTR_DIMMED, CanRedo() ? 0 : 1);
    SetCtrlAttribute(mp, MAIN_REVERT, ATTR_DIMMED, g_pending ? 0 : 1);
}

// typing: a keystroke in a numeric field, which the field has not taken yet; the marks follow
// it, the history does not. stepped: the field moved by a step.
void RefreshMarks(int control, bool typing, bool stepped) {
    const Snapshot taken = Take();
    if (!typing) Record(taken, control, stepped);
    const Snapshot now = AsTyped(taken);
    g_typedPending = !g_history.empty() && !Same(now, g_history[g_at]);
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
    ShowHistoryCommands();
}

}  // namespace

bool EditsPending() { return g_pending; }

TARNELL_CALLBACK(EditMenu) {
    if (event != EVENT_MENU_OPENING) return 0;
    ShowHistoryCommands();
    return 0;
}

TARNELL_CALLBACK(UndoEdit) {
    if (event != EVENT_COMMIT) return 0;
    ShowStatus(UndoLastEdit() ? "Undone: the last edit of the image" : "Nothing to undo");
    return 0;
}

TARNELL_CALLBACK(RedoEdit) {
    if (event != EVENT_COMMIT) return 0;
    ShowStatus(RedoLastEdit() ? "Redone: the edit undone last" : "Nothing to redo");
    return 0;
}

TARNELL_CALLBACK(RevertToSaved) {
    if (event != EVENT_COMMIT) return 0;
    ShowStatus(RevertToBaseline() ? "Reverted: the image as it was last opened, read or saved (Undo brings the edits back)"
                                  : "Nothing to revert: no edit since the image was opened, read or saved");
    return 0;
}

}  // namespace tarnell::app
