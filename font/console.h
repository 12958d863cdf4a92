// Console fonts put into a video BIOS image: a font's glyphs arranged by a DOS
// code page, and the image's 8-, 14- and 16-row fonts replaced by such fonts.
//
// The glyph for a code is the first glyph whose table entry lists the code's
// character (see codepage.h). A code whose character the font lacks keeps the
// image's own glyph at that code. A font without a Unicode table gives glyph n
// to code n.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "font/codepage.h"
#include "font/psf.h"
#include "font/replace.h"
#include "image/image.h"
#include "image/layout.h"

namespace tarnell::font {

// The glyph of each code in the font, or -1 where the font lacks the code's character.
std::array<int, 256> GlyphsForCodePage(const PsfFont& f, const CodePageChars& cp);

// How many codes of the code page the font has a glyph for.
int Coverage(const PsfFont& f, const CodePageChars& cp);

struct CodePageCoverage {
    int code_page = 0;
    int covered = 0;
};
// Every code page of ConsoleCodePages() the font has at least one glyph for, the
// best covered first (equal ones in the order of ConsoleCodePages()).
std::vector<CodePageCoverage> CoverageByCodePage(const PsfFont& f);

// "850 — Multilingual Latin I, 256 of 256".
std::string CoverageLabel(const CodePageCoverage& c);

// Empty when the font can fill one of the image's fonts (8 pixels wide, 8, 14 or 16
// rows); else why not, naming its size.
std::string FamilyFontProblem(const PsfFont& f);

// The 256 glyphs of one height arranged by the code page: the font's glyph where it
// has the character, else the glyph of `image` (256 x height bytes). Returns the
// codes that kept the image's glyph.
int ArrangeGlyphs(const PsfFont& f, const CodePageChars& cp, const uint8_t* image, uint8_t* out);

struct FamilyResult {
    int font_block = -1;                  // F, or -1 when none was found (then nothing changed)
    std::array<bool, 3> replaced{};       // the 8-, 14- and 16-row fonts, in that order
    std::array<int, 3> kept{};            // per height: codes that kept the image's glyph
    AltTables tables;                     // blanked only when the 14- or 16-row font was replaced
    int kept_total() const { return kept[0] + kept[1] + kept[2]; }
};

// Index 0, 1, 2 for heights 8, 14, 16; -1 for any other.
int HeightSlot(int height);
constexpr int kFamilyHeights[3] = {kFontAreas[0].height, kFontAreas[1].height, kFontAreas[2].height};

// Replaces the image's fonts of the heights the given fonts have. Every font must
// pass FamilyFontProblem and no two may have one height (the caller checks).
FamilyResult ReplaceFromConsoleFonts(Image& img, const std::vector<const PsfFont*>& fonts, const CodePageChars& cp);

// The console fonts of the same name with the other heights in the folder of path, as
// collections name them: "Lat15-VGA16.psf.gz" gives "Lat15-VGA8.psf.gz" and
// "Lat15-VGA14.psf.gz" where those files exist. Path itself is not listed.
std::vector<std::string> SiblingFonts(const std::string& path);

// One to three console fonts that replace the image's fonts: each of a height the image
// holds, no two of one height.
struct FontFamily {
    std::vector<PsfFont> fonts;
    std::vector<std::string> paths;
    // The font of this height, or null.
    const PsfFont* of(int height) const;
    std::vector<const PsfFont*> all() const;
};

// Reads the files into the family. False with why set ("PATH: reason") at the first
// file that cannot be read, does not fit the image, or repeats a height.
// unreadable (when given) tells whether that file could not be read at all.
bool ReadFamily(const std::vector<std::string>& paths, FontFamily* out, std::string* why, bool* unreadable = nullptr);
// Adds the siblings of the family's first file that read and fit and give a height it
// does not have yet; the others are passed over. Returns how many were added.
int AddSiblings(FontFamily* family);

// The font's 256 glyphs arranged by the code page, blank where the font lacks a character.
std::vector<uint8_t> ArrangedFont(const PsfFont& f, const CodePageChars& cp);

// The image's font of this height (8, 14 or 16): its 256 x height bytes at the font
// block, or null when the image has no font block or another height is asked for.
const uint8_t* ImageFont(const Image& img, int height);

}  // namespace tarnell::font
