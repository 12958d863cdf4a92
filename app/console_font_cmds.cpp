// The font window with Linux console fonts: a family of 8-, 14- and 16-row fonts
// mapped to a DOS code page, and the image's own font shown beside the selected one.
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/canvas_rows.h"
#include "app/controls.h"
#include "app/font_cmds.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "base/paths.h"
#include "font/codepage.h"
#include "font/console.h"
#include "font/preview.h"
#include "font/psf.h"
#include "font/replace.h"
#include "font/screen_font.h"

namespace tarnell::app {

namespace {

// The console fonts the list's code pages are for: the file chosen first, then its siblings.
font::FontFamily family;

// Draws 256 glyphs of height rows (glyph c at c x height of count bytes from glyphs) on a canvas.
void DrawFontOn(int control, const uint8_t* bytes, int count, int64_t glyphs, int height) {
    CanvasRows rows(fp, control);
    CanvasStartBatchDraw(fp, control);
    CanvasClear(fp, control, VAL_ENTIRE_OBJECT);
    if (bytes) font::DrawGlyphGrid(bytes, count, glyphs, height, 0, 256, rows);
    rows.draw();
    CanvasEndBatchDraw(fp, control);
}

int SelectedHeight() {
    int h = 16;
    if (GetCtrlVal(fp, FONT_HEIGHT, &h) < 0) h = 16;
    return h;
}

}  // namespace

bool LooksLikeConsoleFont(const uint8_t* bytes, int count) {
    if (!bytes || count < 2) return false;
    if (font::IsGzip(bytes, static_cast<size_t>(count))) return true;
    if (bytes[0] == 0x36 && bytes[1] == 0x04) return true;
    return count >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86;
}

void ShowHeight(int h) {
    if (font::HeightSlot(h) >= 0) SetCtrlVal(fp, FONT_HEIGHT, h);
}

void DrawImageFont() {
    const int h = SelectedHeight();
    const uint8_t* glyphs = (LastDecodeResult == 0 && GeForce != 0) ? font::ImageFont(image, h) : nullptr;
    DrawFontOn(FONT_IMAGE_CANVAS, glyphs, 256 * h, 0, h);
    std::string note = "This image's font, " + std::to_string(h) + " rows";
    if (LastDecodeResult != 0 || GeForce == 0) note = "No supported image is loaded";
    else if (!glyphs) note = "This image has no font block";
    SetCtrlVal(fp, FONT_IMAGE_NOTE, note.c_str());
}

void OpenConsoleFont(const char* path) {
    font::FontFamily chosen;
    std::string why;
    if (!font::ReadFamily({path}, &chosen, &why)) {
        MessagePopup("ERROR!", (why + "\n\nChoose a console font of 8, 14 or 16 rows, 8 pixels wide (for example "
                                      "Lat15-VGA16.psf.gz), or a CPI file.")
                                   .c_str());
        return;
    }
    const std::vector<font::CodePageCoverage> pages = font::CoverageByCodePage(chosen.fonts.front());
    if (pages.empty()) {
        MessagePopup("ERROR!", (std::string(path) + ": the font has a glyph for no character of the DOS code pages "
                                                    "it could be mapped to.")
                                   .c_str());
        return;
    }
    font::AddSiblings(&chosen);
    family = std::move(chosen);
    fontSource = FontSource::Console;
    ClearListCtrl(fp, FONT_LIST);
    for (const font::CodePageCoverage& c : pages)
        InsertListItem(fp, FONT_LIST, -1, font::CoverageLabel(c).c_str(), c.code_page);
    ShowHeight(family.fonts.front().height);
    ChgConsoleCodePage();
    DisplayPanel(fp);
}

void ChgConsoleCodePage() {
    int cp = 0;
    const font::CodePageChars* chars = GetCtrlVal(fp, FONT_LIST, &cp) >= 0 ? font::CodePageCharacters(cp) : nullptr;
    const font::PsfFont* f = family.of(SelectedHeight());
    if (!f && !family.fonts.empty()) {
        // No font of that height in the family: show the chosen one's height.
        f = &family.fonts.front();
        ShowHeight(f->height);
    }
    if (chars && f) {
        const std::vector<uint8_t> glyphs = font::ArrangedFont(*f, *chars);
        DrawFontOn(FONT_CANVAS, glyphs.data(), static_cast<int>(glyphs.size()), 0, f->height);
    } else {
        DrawFontOn(FONT_CANVAS, nullptr, 0, 0, 16);
    }
    DrawImageFont();
}

const font::FontFamily& ConsoleFamily() { return family; }

TARNELL_CALLBACK(ChgFontHeight) {
    if (event != EVENT_VAL_CHANGED) return 0;
    if (fontSource == FontSource::Console) {
        ChgConsoleCodePage();
        return 0;
    }
    // A CPI code page: its stored font of that height, when it has one.
    const int h = SelectedHeight();
    int pos = 0;
    bool drawn = false;
    if (GetCtrlVal(fp, FONT_LIST, &pos) >= 0)
        for (const font::ScreenFont& f : font::StoredFonts(fntbuff.data(), fntcount, pos))
            if (f.height == h && !drawn) {
                DrawGP(f.glyphs(), static_cast<int16_t>(f.height), f.aspect, f.count);
                drawn = true;
            }
    if (!drawn) DrawFontOn(FONT_CANVAS, nullptr, 0, 0, h);
    DrawImageFont();
    return 0;
}

}  // namespace tarnell::app
