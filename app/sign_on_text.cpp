/*
 * Shows the sign-on text of the two info boxes in a chosen code page, counts its bytes against the
 * image's areas and draws it on the boot screen canvas. The selector's value is the one record of
 * the chosen page; a change goes to both boxes first, then the counters and canvas are renewed
 * from them. Pages of the last CPI file are held here and widen the selector's choice.
 */
#include "app/sign_on_text.h"

#include <algorithm>

#include "app/callbacks.h"
#include "app/canvas_rows.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"
#include "font/boot_screen.h"
#include "font/codepage.h"
#include "font/console.h"
#include "image/info.h"

namespace tarnell::app {

namespace {

std::vector<std::pair<int, int>> g_cpiPages;  // list value, code page

const char* kBootNote =
    "The sign-on text (area 1, then area 2) in the image's own font, one line per row from the top left of an "
    "80 \u00D7 25 text screen. It shows the text and the font, not where a card's own code places them.";

// Callers pass a page that CodePageCharacters knows: for another one SetTextBoxCodePage returns an
// error and leaves the box as it was.
void ApplyCodePage(int codePage) {
    SetTextBoxCodePage(mp, MAIN_INFO1, codePage);
    SetTextBoxCodePage(mp, MAIN_INFO2, codePage);
}

int BootHeight() {
    int h = 16;
    // Without the window, on a failed read or for a height such as 8, the result is 16.
    if (bp < 0 || GetCtrlVal(bp, BOOT_HEIGHT, &h) < 0 || (h != 14 && h != 16)) h = 16;
    return h;
}

void RedrawBootScreen() {
    if (bp < 0) return;
    const int h = BootHeight();
    // The font is looked up only for a decoded image of a known card. Null glyphs leave the canvas
    // cleared, and the note below tells the two causes apart.
    const uint8_t* glyphs = (LastDecodeResult == 0 && GeForce != 0) ? font::ImageFont(image, h) : nullptr;
    std::vector<std::string> lines;
    for (int box : {MAIN_INFO1, MAIN_INFO2})
        for (BoxLine& l : ReadBoxLines(box)) lines.push_back(std::move(l.bytes));
    CanvasRows rows(bp, BOOT_CANVAS);
    CanvasStartBatchDraw(bp, BOOT_CANVAS);
    CanvasClear(bp, BOOT_CANVAS, VAL_ENTIRE_OBJECT);
    if (glyphs) font::DrawBootScreen(lines, glyphs, h, rows);
    rows.draw();
    CanvasEndBatchDraw(bp, BOOT_CANVAS);
    std::string note = kBootNote;
    if (LastDecodeResult != 0 || GeForce == 0) note += "\nNo supported image is loaded.";
    else if (!glyphs) note += "\nThis image has no font block.";
    SetCtrlVal(bp, BOOT_NOTE, note);
}

}  // namespace

int TextCodePage() {
    int cp = 437;
    if (GetCtrlVal(mp, MAIN_TEXT_CODEPAGE, &cp) < 0 || !font::CodePageCharacters(cp)) cp = 437;
    return cp;
}

void FillTextCodePages() {
    // Read before ClearListCtrl empties the selector, so that the choice can be put back at the
    // end.
    const int current = TextCodePage();
    std::vector<int> pages = font::ConsoleCodePages();
    pages.push_back(current);  // the boxes' code page stays offered while they show it
    for (const auto& [value, cp] : g_cpiPages)
        if (font::CodePageCharacters(cp)) pages.push_back(cp);
    std::sort(pages.begin(), pages.end());
    // unique drops only equal neighbours, hence the sort before it: 850, 437, 850 becomes 437,
    // 850, 850 and then 437, 850.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    ClearListCtrl(mp, MAIN_TEXT_CODEPAGE);
    for (int cp : pages) InsertListItem(mp, MAIN_TEXT_CODEPAGE, -1, font::CodePageLabel(cp).c_str(), cp);
    SetCtrlVal(mp, MAIN_TEXT_CODEPAGE, current);
}

void RememberCpiCodePages(const std::vector<font::CpiEntry>& entries) {
    g_cpiPages.clear();
    // Pages the program does not know are kept too: the selector leaves them out, but
    // CpiCodePageOf still finds them and FollowFontCodePage can name them.
    for (const font::CpiEntry& e : entries) g_cpiPages.emplace_back(e.list_value(), e.code_page);
    FillTextCodePages();
}

void ForgetCpiCodePages() { g_cpiPages.clear(); }

int CpiCodePageOf(int listValue) {
    for (const auto& [value, cp] : g_cpiPages)
        if (value == listValue) return cp;
    return -1;
}

std::string FollowFontCodePage(int codePage) {
    if (!font::CodePageCharacters(codePage)) {
        const std::string text = "Still code page " + std::to_string(TextCodePage()) + ": code page " +
                                 std::to_string(codePage) + " of the fonts put in is not one the program knows.";
        SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, text);
        return text;
    }
    // The page already matches, so the boxes and the note stay untouched.
    if (codePage == TextCodePage()) return "";
    SetCtrlVal(mp, MAIN_TEXT_CODEPAGE, codePage);
    ApplyCodePage(codePage);
    const std::string text = "Now code page " + std::to_string(codePage) + ", as the fonts put in; no byte changed.";
    SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, text);
    RefreshSignOnText();
    return text;
}

// 70 of 64 gives "70 of 64 bytes (6 too many)"; an exactly full area gets no addition.
std::string ByteCountText(int used, int limit) {
    std::string s = std::to_string(used) + " of " + std::to_string(limit) + " bytes";
    if (used > limit) s += " (" + std::to_string(used - limit) + " too many)";
    return s;
}

void RefreshSignOnText() {
    const bool area1 = GeForce != 0 && LastDecodeResult == 0;
    // A second text index of 0 means the image has no second area, and its counter stays empty.
    const bool area2 = area1 && image.SecondTextIdx != 0;
    SetCtrlVal(mp, MAIN_INFO1_COUNT,
               area1 ? ByteCountText(LinesCost(ReadBoxLines(MAIN_INFO1)), image.bytes().u16(kFirstTextSizeWord)) : "");
    SetCtrlVal(mp, MAIN_INFO2_COUNT, area2 ? ByteCountText(LinesCost(ReadBoxLines(MAIN_INFO2)), image.SecondTextSize) : "");
    RedrawBootScreen();
}

TARNELL_CALLBACK(ChgTextCodePage) {
    if (event != EVENT_VAL_CHANGED) return 0;
    ApplyCodePage(TextCodePage());
    // The note told of an earlier font replacement and no longer fits a page chosen by hand.
    SetCtrlVal(mp, MAIN_TEXT_CP_NOTE, "");
    RefreshSignOnText();
    return 0;
}

TARNELL_CALLBACK(ShowBootScreen) {
    if (event != EVENT_COMMIT || bp < 0) return 0;
    RedrawBootScreen();
    DisplayPanel(bp);
    return 0;
}

TARNELL_CALLBACK(ChgBootHeight) {
    // The height changes only the drawing, not the bytes, so the counters need no refresh.
    if (event == EVENT_VAL_CHANGED) RedrawBootScreen();
    return 0;
}

TARNELL_CALLBACK(CloseBootScreen) {
    if (event == EVENT_COMMIT) HidePanel(bp);
    return 0;
}

}  // namespace tarnell::app
