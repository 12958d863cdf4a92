// Image commands: open, save, re-read, load-and-initialise, group sync and the
// info boxes' checks.
#include "app/image_cmds.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "app/callbacks.h"
#include "app/card_roms.h"
#include "app/clock_cmds.h"
#include "app/controls.h"
#include "app/edit_marks.h"
#include "app/field_ranges.h"
#include "app/globals.h"
#include "app/image_window.h"
#include "app/recent_folder.h"
#include "app/sign_on_text.h"
#include "app/status_bar.h"
#include "app/rte/rte.h"
#include "app/window_title.h"
#include "image/identify.h"
#include "ops/load.h"
#include "ops/save.h"

namespace tarnell::app {

namespace {

// A lost-focus check moves the focus back into its box, which makes another
// control lose it; that second loss is not checked while the first one runs.
bool g_checkingFocus = false;

// A recent image still there to open: a regular file.
bool IsImageFileThere(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool BoxEditable(int control) {
    int mode = VAL_INDICATOR;
    return GetCtrlAttribute(mp, control, ATTR_CTRL_MODE, &mode) == 0 && mode == VAL_HOT;
}

}  // namespace

std::vector<BoxLine> ReadBoxLines(int control) {
    std::vector<BoxLine> lines;
    int n = 0;
    if (GetNumTextBoxLines(mp, control, &n) < 0) return lines;
    for (int k = 0; k < n; ++k) {
        BoxLine line;
        const int r = GetTextBoxLine(mp, control, k, &line.bytes);
        line.unmappable = r == UIE_UNMAPPABLE_TEXT;
        lines.push_back(std::move(line));
    }
    return lines;
}

Edits ReadWindowEdits() {
    Edits e;
    TableEdits& t = e.tables;
    GetCtrlVal(mp, MAIN_ID1, &t.id1);
    GetCtrlVal(mp, MAIN_ID2, &t.id2);
    GetCtrlVal(mp, MAIN_DEVICE_ID, &t.device_id);
    for (int g = 0; g < kGroups; ++g) {
        GetCtrlVal(mp, CoreClkCtl[g], &t.groups[g].core_mhz);
        GetCtrlVal(mp, MemClkCtl[g], &t.groups[g].mem_mhz);
        GetCtrlVal(mp, MemTypeCtl[g], &t.groups[g].mem_type);
    }
    GetCtrlVal(mp, MAIN_IMAGE_FLAG, &t.image_flag);
    int visible = 0;
    GetCtrlAttribute(mp, MAIN_MEM_SELECTOR, ATTR_VISIBLE, &visible);
    t.selector_visible = visible != 0;
    if (t.selector_visible) GetCtrlVal(mp, MAIN_MEM_SELECTOR, &t.selector);
    e.info1 = {BoxEditable(MAIN_INFO1), Info1changed != 0, ReadBoxLines(MAIN_INFO1), TextCodePage()};
    e.info2 = {BoxEditable(MAIN_INFO2), Info2changed != 0, ReadBoxLines(MAIN_INFO2), TextCodePage()};
    return e;
}

void SetBIOSinfo() {
    if (GeForce == 0) return;
    const WriteBackResult r = ApplyEdits(image, ReadWindowEdits());
    if (r.status == WriteBackResult::InfoStopped && !r.info.message.empty())
        MessagePopup("OOPS!", r.info.message.c_str());
}

void DontKnow() {
    MessagePopup("OOPS!", "I think, this isn't GeForce BIOS");
    DimImageCommands(1);
}

void WriteError() { MessagePopup("ERROR", "File write error!"); }

void PathTooLong(size_t length) {
    const std::string text = "The path chosen is too long" +
                             (length ? " (" + std::to_string(length) + " bytes)" : std::string()) +
                             ": a path of at most 4,095 bytes fits. Nothing was opened or saved; choose a shorter path!";
    MessagePopup("ERROR", text.c_str());
}

TARNELL_CALLBACK(ChangeInfo) {
    const int area = control == MAIN_INFO1 ? 1 : 2;
    if (event == EVENT_VAL_CHANGED) {
        (area == 1 ? Info1changed : Info2changed) = 1;
        RefreshSignOnText();
        return 0;
    }
    if (event != EVENT_LOST_FOCUS || g_checkingFocus) return 0;
    LOSTED = 0;
    if (!(area == 1 ? Info1changed : Info2changed)) return 0;
    const std::vector<BoxLine> lines = ReadBoxLines(area == 1 ? MAIN_INFO1 : MAIN_INFO2);
    const SizeCheck c = area == 1 ? CheckInfo1(image, lines) : CheckInfo2(image, lines);
    if (ops::RefusesSave(c)) {
        LOSTED = 1;
        g_checkingFocus = true;
        MessagePopup("Get back!", FocusMessage(area, c, TextCodePage()).c_str());
        SetActiveCtrl(mp, area == 1 ? MAIN_INFO1 : MAIN_INFO2);
        ProcessSystemEvents();
        g_checkingFocus = false;
    }
    return 0;
}

TARNELL_CALLBACK(SyncWith1st) {
    if (event != EVENT_COMMIT) return 0;
    if (RefuseOutOfRange({CoreClkCtl[0], MemClkCtl[0], MemTypeCtl[0]}, "No group was changed: mend the field first."))
        return 0;
    if (ConfirmPopup("Tarnell",
                     "All Core/Mem clocks and Mem Type will be synchronized with first group!\nAre You shure?") != 1)
        return 0;
    double core = 0, mem = 0;
    unsigned short type = 0;
    GetCtrlVal(mp, CoreClkCtl[0], &core);
    GetCtrlVal(mp, MemClkCtl[0], &mem);
    GetCtrlVal(mp, MemTypeCtl[0], &type);
    for (int g = 1; g < kGroups; ++g) {
        SetCtrlVal(mp, CoreClkCtl[g], core);
        SetCtrlVal(mp, MemClkCtl[g], mem);
        SetCtrlVal(mp, MemTypeCtl[g], static_cast<unsigned int>(type));
    }
    RefreshEditMarks();
    ShowStatus("Groups 1 to 15 now hold group 0's core clock, memory clock and memory type");
    return 0;
}

bool MayDiscardEdits(const char* what) {
    RefreshEditMarks();
    if (!EditsPending()) return true;
    const std::string question = std::string("The image has edits that are not saved.\nSave them before ") + what + "?";
    switch (ChoicePopup("Unsaved edits", question.c_str(), {"&Save", "&Discard", "Cancel"})) {
        case 0:
            SaveBiosFile(mp, MAIN_SAVE, EVENT_COMMIT, nullptr, 0, 0);
            return !EditsPending();  // a save that did not happen (cancelled, refused, failed) stops here
        case 1:
            return true;
        default:
            return false;
    }
}

namespace {

// What follows a load into buff: the decoded fields shown, then the title and the image commands.
void FinishOpen(const ops::ImageLoad& load, const std::function<void(bool supported)>& setTitle,
                const std::string& cardAddress = {}) {
    ShowLoad(load, cardAddress);
    if (!load.supported()) {
        // Whatever stopped it, the buffer no longer holds a decoded image: the font
        // window's OK must not copy into these bytes.
        LastDecodeResult = 1;
        setTitle(false);
        TakeEditBaseline();
        DontKnow();
        return;
    }
    setTitle(true);
    Info1changed = 0;
    Info2changed = 0;
    DimImageCommands(0);
    TakeEditBaseline();
}

}  // namespace

void OpenImagePath(const char* path) {
    const ops::ImageLoad load = ops::LoadImageFile(path, image);
    if (!load.opened) {
        // Nothing was read: the image shown stays as it was, edits and name with it.
        const std::string why = load.read_error.empty() ? std::string(path) : load.read_error;
        MessagePopup("ERROR", ("The file cannot be opened: " + why + ".\nThe image shown stays as it was.").c_str());
        ShowStatus("Not opened: " + why);
        return;
    }
    RememberImageFolder(path);  // the open dialog starts there next time, and Open Recent offers it
    const std::string shown = path;
    FinishOpen(load, [&shown](bool supported) { TitleForFile(shown, supported); });
    ShowStatus(load.supported() ? "Opened " + shown : "Not opened for editing: " + shown + ": " + WhyNoImage(load));
}

void OpenCardRomBytes(const std::vector<uint8_t>& bytes, const std::string& address) {
    const ops::ImageLoad load = ops::LoadImageBytes(bytes, ops::ImageSource::PciRom, image);
    FinishOpen(load, [&address](bool supported) { TitleForCardRom(address, supported); }, address);
    ShowStatus(load.supported() ? "Opened the ROM of card " + address
                                : "Not opened for editing: the ROM of card " + address + ": " + WhyNoImage(load));
}

void OpenDroppedFile(const std::string& path) {
    if (path.empty()) return;
    if (path.size() >= sizeof filename) return PathTooLong(path.size());
    if (!MayDiscardEdits("opening the dropped file")) return;
    std::memcpy(filename, path.c_str(), path.size() + 1);
    OpenImagePath(filename);
}

TARNELL_CALLBACK(OpenBiosFile) {
    if (event != EVENT_COMMIT) return 0;
    if (!MayDiscardEdits("opening another image")) return 0;
    // The dialog starts in the folder of the last image opened or saved (in this or an earlier run).
    const std::string start = LastImageFolder();
    const int chosen = FileSelectPopup(start.c_str(), "*.rom", "*.rom;*.bin", "Open BIOS file", VAL_LOAD_BUTTON, 0,
                                       0, 1, 0, filename, sizeof filename);
    if (chosen == UIE_PATH_TOO_LONG) PathTooLong(0);
    if (chosen != VAL_EXISTING_FILE_SELECTED) return 0;
    OpenImagePath(filename);
    return 0;
}

// The drop-down beside Open: its entries are set anew each time it opens, so entries that
// depend on the machine (the cards it holds) are current.
TARNELL_CALLBACK(OpenMoreMenu) {
    if (event != EVENT_MENU_OPENING) return 0;
    ClearMenuEntries(panel, MAIN_OPEN_MORE);
    AddMenuEntry(panel, MAIN_OPEN_MORE, "&Open file…", OpenBiosFile, 0);
    AddCardRomEntries(panel, MAIN_OPEN_MORE);
    AddMenuEntry(panel, MAIN_OPEN_MORE, "&Compare with file…", CompareWithFile, 0);
    return 0;
}

// File > Open card ROM: one entry per card, set as the menu opens.
TARNELL_CALLBACK(CardRomMenu) {
    if (event != EVENT_MENU_OPENING) return 0;
    ClearMenuEntries(panel, control);
    if (CardsWithRoms().empty()) AddMenuEntry(panel, control, "No GeForce card with a ROM found", nullptr, 0);
    AddCardRomEntries(panel, control);
    return 0;
}

namespace {

// An entry of Open Recent: its value is the path's place in the list as the menu opened.
int OpenRecentEntry(int, int, int event, void*, int index, int) {
    if (event != EVENT_COMMIT) return 0;
    const std::vector<std::string> recent = RecentImages();
    if (index < 0 || static_cast<size_t>(index) >= recent.size()) return 0;
    const std::string path = recent[static_cast<size_t>(index)];
    if (!IsImageFileThere(path)) {
        ForgetRecentImage(path);
        ShowStatus(path + " is no longer there; it was dropped from Open Recent");
        return 0;
    }
    if (!MayDiscardEdits("opening another image")) return 0;
    if (path.size() >= sizeof filename) return PathTooLong(path.size()), 0;
    std::memcpy(filename, path.c_str(), path.size() + 1);
    OpenImagePath(filename);
    return 0;
}

// "&1 /path/name.rom": a mnemonic for each of the ten, and the path's own "&" shown as it is.
std::string RecentLabel(size_t index, const std::string& path) {
    std::string label = "&" + std::to_string((index + 1) % 10) + " ";
    for (char c : path) label += c == '&' ? std::string("&&") : std::string(1, c);
    return label;
}

}  // namespace

// File > Open Recent: the last images opened or saved, the latest first.
TARNELL_CALLBACK(RecentMenu) {
    if (event != EVENT_MENU_OPENING) return 0;
    ClearMenuEntries(panel, control);
    const std::vector<std::string> recent = RecentImages();
    if (recent.empty()) AddMenuEntry(panel, control, "No image opened or saved yet", nullptr, 0);
    for (size_t i = 0; i < recent.size(); ++i)
        AddMenuEntry(panel, control, RecentLabel(i, recent[i]).c_str(), OpenRecentEntry, static_cast<int>(i));
    return 0;
}

TARNELL_CALLBACK(GetRAMbios) {
    if (event != EVENT_COMMIT) return 0;
    if (!MayDiscardEdits("reading the card's video BIOS")) return 0;
    // The card is read beside the image: a card that cannot be read leaves the image being
    // edited as it was, and the user is told why.
    const ops::ImageLoad load = ops::LoadCardImage(image, ops::OnReadFailure::KeepImage);
    if (!load.read) {
        MessagePopup("ERROR", ("The card cannot be read: " + CardReadFailure()).c_str());
        return 0;
    }
    FinishOpen(load, [](bool supported) { TitleForCardImage(supported); });
    ShowStatus("Read from the card: " + std::to_string(bufsize) + " bytes of its video BIOS");
    return 0;
}

TARNELL_CALLBACK(SaveBiosFile) {
    if (event != EVENT_COMMIT) return 0;

    // 1. Both info boxes are checked as if each had just lost the focus.
    ChangeInfo(mp, MAIN_INFO1, EVENT_LOST_FOCUS, nullptr, 0, 0);
    const int lost1 = LOSTED;
    ChangeInfo(mp, MAIN_INFO2, EVENT_LOST_FOCUS, nullptr, 0, 0);
    const int lost2 = LOSTED;
    if (lost1 || lost2) return 0;
    // A value typed outside its field's range is never cut down to fit: nothing is saved.
    if (GeForce != 0 && RefuseOutOfRange(SavedFields(), "Nothing was saved: mend the field first.")) return 0;

    // An image length the buffer cannot hold, or none at all, cannot be saved.
    const std::string sizeProblem = ops::SaveSizeProblem(bufsize);
    if (!sizeProblem.empty()) {
        MessagePopup("ERROR", sizeProblem.c_str());
        return 0;
    }

    // A device id of another generation would leave tables the card cannot use.
    if (const std::string why = ops::DeviceIdRefusal(image, ReadWindowEdits().tables.device_id); !why.empty()) {
        MessagePopup("ERROR", why.c_str());
        return 0;
    }

    // 2. The window's edits go into the image (not without a decoded image).
    if (GeForce == 0)
        MessagePopup("ERROR!", "It is not a GeForce BIOS !\nSave as is, without modification.");
    else
        SetBIOSinfo();

    // 3. The file.
    // The dialog starts at the image's own file, else (the card's image) in the folder of the
    // last image opened or saved.
    char chosen[sizeof filename], previous[sizeof filename];
    std::memcpy(chosen, filename, sizeof filename);
    std::memcpy(previous, filename, sizeof filename);
    if (chosen[0] == 0) {
        const std::string last = LastImageFolder();
        if (last.size() < sizeof chosen) std::memcpy(chosen, last.c_str(), last.size() + 1);
    }
    const int result = FileSelectPopup(chosen, "*.rom", "*.rom;*.bin", "Save BIOS file", VAL_SAVE_BUTTON, 0, 0, 1, 1,
                                       filename, sizeof filename);
    if (result == UIE_PATH_TOO_LONG) PathTooLong(0);
    if (result <= 0) return 0;

    // 4 to 7. The file is replaced as a whole: a file the user may not write is refused; the
    // bytes go to a temporary file that replaces the target only when all bufsize bytes are
    // on disk, or (where a new file would lose the old one's owner, group or links) into the
    // target in place once room for every byte is reserved; any failure leaves the old file
    // as it was.
    if (!ops::WriteImageFile(image, filename).done()) {
        // The image still belongs to the file it came from (the next save proposes that one).
        std::memcpy(filename, previous, sizeof filename);
        WriteError();
    } else {
        // The image now belongs to the file saved: the title names it.
        TitleForFile(filename, LastDecodeResult == 0);
        TakeEditBaseline();  // the file now holds what the window shows
        RememberImageFolder(filename);
        ShowStatus(std::string("Saved to ") + filename);
    }
    return 0;
}

// The command is dimmed in the panel file, button and menu entry, and its tooltip says why:
// the resident loader it hands the image to is a real-mode DOS program, which cannot run here.
TARNELL_CALLBACK(LoadInitBIOS) {
    if (event != EVENT_COMMIT) return 0;
    if (ConfirmPopup("Tarnell", "Now will be loaded and initialised new Video BIOS!\nAre You shure?") != 1) return 0;
    // The resident loader is a real-mode DOS program; no such program can answer
    // the request on this platform, so the handshake never matches and nothing is
    // written to memory.
    MessagePopup("Tarnell ERROR!", "You don't loaded shadrom.com !");
    return 0;
}

}  // namespace tarnell::app
