// Font commands: choosing a code page file, the preview, replacing the image's fonts.
#include "app/font_cmds.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/callbacks.h"
#include "app/canvas_rows.h"
#include "app/controls.h"
#include "app/data_files.h"
#include "app/edit_marks.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"
#include "app/status_bar.h"
#include "app/rte/dialogs.h"
#include "app/sign_on_text.h"
#include "base/paths.h"
#include "font/codepage.h"
#include "font/cpi.h"
#include "font/preview.h"
#include "font/replace.h"
#include "font/screen_font.h"
#include "ops/fonts.h"

namespace tarnell::app {

namespace {

// The default file specification is a path of the system the code page files came from;
// it is looked for as the file dialog reads it, with its backslashes as folder
// separators (relative to the current folder here).
bool DefaultSpecExists() {
    std::string path = kDefaultCpiFileSpec;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The folder of the last code page file chosen in this run ("" until one is chosen).
std::string g_chosenFolder;

void ClearPreview() {
    CanvasStartBatchDraw(fp, FONT_CANVAS);
    CanvasClear(fp, FONT_CANVAS, VAL_ENTIRE_OBJECT);
    CanvasEndBatchDraw(fp, FONT_CANVAS);
}

}  // namespace

std::string CpiDialogFolder() {
    if (IsFolder(g_chosenFolder)) return g_chosenFolder;
    if (DefaultSpecExists()) return "";
    return FindCpiFolder();
}

void ForgetChosenCpiFolder() { g_chosenFolder.clear(); }

namespace {
std::string g_cpiName;  // the CPI file the list's code pages are from
}  // namespace

void DontKnowFntFile() { MessagePopup(font::kUnknownCpiTitle, font::kUnknownCpiMessage); }

void DrawGP(int64_t glyphs, int16_t height, int16_t aspect, int16_t chars) {
    CanvasStartBatchDraw(fp, FONT_CANVAS);
    CanvasClear(fp, FONT_CANVAS, MakeRect(0, 0, -1, -1));
    CanvasRows rows(fp, FONT_CANVAS);
    font::DrawGlyphGrid(fntbuff.data(), fntcount, glyphs, height, aspect, chars, rows);
    rows.draw();
    CanvasEndBatchDraw(fp, FONT_CANVAS);
}

TARNELL_CALLBACK(ChangeFntDlg) {
    if (event != EVENT_COMMIT) return 0;
    static char path[kPathBufferSize];
    const std::string folder = CpiDialogFolder();
    const char* spec = folder.empty() && DefaultSpecExists() ? kDefaultCpiFileSpec : "*.cpi";
    // Console fonts are offered as a further file type, in the folder that holds them.
    const std::vector<rte::FileFilter> more = {
        {"Console fonts", kConsoleFontPatterns, kConsoleFontFolder},
        {"Code page and console fonts", std::string("*.cpi;") + kConsoleFontPatterns, ""}};
    const int chosen = FileSelectPopupFilters(folder.c_str(), spec, "*.cpi", more, "Select CodePage File",
                                              VAL_LOAD_BUTTON, 0, 1, 1, 0, path, sizeof path);
    if (chosen == UIE_PATH_TOO_LONG) PathTooLong(0);
    if (chosen != VAL_EXISTING_FILE_SELECTED) return 0;
    g_chosenFolder = FolderOf(path, "");
    const int fh = CVI_OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
    if (fh <= 0) {
        // Nothing was read: the list and the fonts shown stay as they were.
        MessagePopup("ERROR!", ("The file cannot be opened: " + CVI_OpenFileError() + ".").c_str());
        return 0;
    }
    // The file is read beside the code page buffer: a rejected file leaves the buffer,
    // and so every list entry pointing into it, as they were.
    static std::array<uint8_t, font::kCpiMaxRead> incoming;
    const int count = CVI_ReadFile(fh, incoming.data(), font::kCpiMaxRead);
    CVI_CloseFile(fh);
    if (LooksLikeConsoleFont(incoming.data(), count)) {
        OpenConsoleFont(path);
        return 0;
    }
    const font::CpiScan scan = font::ScanCpi(incoming.data(), count);
    if (scan.check == font::CpiCheck::TooShort) {
        MessagePopup(font::kUnknownCpiTitle, font::TooShortCpiMessage(count).c_str());
        return 0;
    }
    if (scan.check == font::CpiCheck::BadSignature) {
        DontKnowFntFile();
        return 0;
    }
    // From the signature on the file is taken: its bytes replace the start of the code
    // page buffer and the list is emptied together, so no entry outlives the bytes it
    // pointed into.
    std::copy(incoming.begin(), incoming.begin() + count, fntbuff.begin());
    fntcount = count;
    fontSource = FontSource::Cpi;
    g_cpiName = FileNameOf(path);
    ClearListCtrl(fp, FONT_LIST);
    if (scan.entries.empty()) {
        ClearPreview();
        DontKnowFntFile();
        return 0;
    }
    for (const font::CpiEntry& e : scan.entries)
        InsertListItem(fp, FONT_LIST, -1, font::CodePageLabel(e.code_page).c_str(), e.list_value());
    RememberCpiCodePages(scan.entries);
    ChgCPage(panel, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
    DisplayPanel(fp);
    return 0;
}

TARNELL_CALLBACK(ChgCPage) {
    if (event != EVENT_VAL_CHANGED) return 0;
    if (fontSource == FontSource::Console) {
        ChgConsoleCodePage();
        return 0;
    }
    int h = 0;
    if (GetCtrlVal(fp, FONT_LIST, &h) < 0) {
        ClearPreview();  // no current entry: nothing to show
        DrawImageFont();
        return 0;
    }
    // A header outside the bytes read reads as all zeros: the grid stays empty.
    const font::ScreenFont f = font::ReadScreenFont(fntbuff.data(), fntcount, h);
    SetCtrlVal(fp, FONT_FILES_NOTE, ("OK takes this code page's fonts from " + g_cpiName + ".").c_str());
    DrawGP(f.glyphs(), static_cast<int16_t>(f.height), f.aspect, f.count);
    // The image's font beside it, of the same height.
    ShowHeight(f.height);
    DrawImageFont();
    return 0;
}

namespace {

// "8-, 14- and 16-row" (heights sorted, each once)
std::string HeightsText(const std::vector<int>& heights) {
    std::string t;
    for (size_t i = 0; i < heights.size(); ++i) {
        t += std::to_string(heights[i]) + (i + 1 == heights.size() ? "-row" : "-");
        if (i + 2 < heights.size()) t += ", ";
        else if (i + 2 == heights.size()) t += " and ";
    }
    return t;
}

// What the status bar says of a replacement that copied fonts: which heights, from which code
// page of which files.
std::string ReplacedStatus(const ops::FontReplacement& r, int codePage) {
    std::string files;
    if (fontSource == FontSource::Console) {
        std::vector<std::string> names;
        for (const std::string& from : r.from)
            if (!from.empty() && std::find(names.begin(), names.end(), FileNameOf(from)) == names.end())
                names.push_back(FileNameOf(from));
        for (size_t i = 0; i < names.size(); ++i)
            files += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    } else {
        files = g_cpiName;
    }
    std::vector<int> heights = r.heights;
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    std::string t = "Fonts replaced in the image (not saved yet): the " + HeightsText(heights) +
                    (heights.size() == 1 ? " font" : " fonts");
    if (codePage >= 0) t += " of code page " + std::to_string(codePage);
    return t + " from " + files;
}

}  // namespace

TARNELL_CALLBACK(fp_OK) {
    if (event != EVENT_COMMIT) return 0;
    int h = 0;
    const bool selected = GetCtrlVal(fp, FONT_LIST, &h) >= 0;
    HidePanel(fp);
    // The search and the copy need an image that decoded: bufsize is then at most the buffer.
    if (LastDecodeResult != 0 || GeForce == 0) {
        MessagePopup("ERROR!", kNoImageMessage);
        return 0;
    }
    if (!selected) {
        MessagePopup("ERROR!", kNoCodePageMessage);
        return 0;
    }
    ops::FontReplacement r;
    if (fontSource == FontSource::Console) {
        if (!font::CodePageCharacters(h) || ConsoleFamily().fonts.empty()) {
            MessagePopup("ERROR!", kNoCodePageMessage);
            return 0;
        }
        r = ops::ReplaceFromConsoleFonts(image, ConsoleFamily(), h);
    } else {
        r = ops::ReplaceFromCodePage(image, fntbuff.data(), fntcount, h);
    }
    // A font block found: whatever was copied now differs from what the image held.
    if (r.font_block >= 0) {
        const int codePage = fontSource == FontSource::Console ? h : CpiCodePageOf(h);
        RefreshEditMarks();
        // The sign-on text follows the fonts' code page; the note beside the selector says so.
        FollowFontCodePage(codePage);
        RefreshSignOnText();
        if (r.changed()) ShowStatus(ReplacedStatus(r, codePage));
    }
    MessagePopup(r.title.c_str(), r.text.c_str());
    return 0;
}

TARNELL_CALLBACK(fp_Cancel) {
    if (event != EVENT_COMMIT) return 0;
    HidePanel(fp);
    return 0;
}

}  // namespace tarnell::app
