// Replacing the image's text-mode fonts, from a CPI code page or from console fonts mapped to
// a DOS code page, with one report of what was done: the heights copied (and from where), the
// codes that kept the image's glyph, and what became of the alternate 9-pixel tables. Both the
// font window's OK and tarnell-cli's font verb show this report; neither composes its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "font/console.h"
#include "font/replace.h"
#include "image/image.h"
#include "ops/outcome.h"

namespace tarnell::ops {

// What became of the alternate tables.
enum class AltTablesFate {
    Untouched,      // no 14- or 16-row font was replaced: they were not looked at
    NotRecognised,  // they were looked for and not found: left as they were
    Unended,        // one has no 0 end within 255 entries inside the image: both left as they were
    Blanked,
};

struct FontReplacement {
    Outcome outcome = Outcome::Refused;  // Done when a font was copied (the image changed)
    int font_block = -1;                 // F, or -1 when none was found (nothing changed)
    std::vector<int> heights;            // the heights copied, in the order copied
    std::array<bool, 3> replaced{};      // the 8-, 14- and 16-row fonts (font::kFamilyHeights)
    std::array<int, 3> kept{};           // console fonts: per height, codes that kept the image's glyph
    std::array<std::string, 3> from;     // console fonts: the file each replaced height came from
    font::AltTables tables;
    AltTablesFate tables_fate = AltTablesFate::Untouched;
    int code_page = -1;                  // console fonts: the code page they were mapped to
    // The message the font window shows afterwards, and its title.
    std::string title, text;

    bool changed() const { return outcome == Outcome::Done; }
    int kept_total() const { return kept[0] + kept[1] + kept[2]; }
};

// The fate in the words of tarnell-cli's report: "blanked", "not recognised, left as they
// were", "left as they were: the 14-row table has no 0 end within 255 entries", "left as they
// were (no 14- or 16-row font)".
std::string AltTablesText(const FontReplacement& r);

// The code page's fonts from a CPI file's bytes read (count), the first screen-font header at pos.
FontReplacement ReplaceFromCodePage(Image& img, const uint8_t* cpi, int count, int64_t pos);

// The family's fonts mapped to the code page (it must be one font::CodePageCharacters knows).
FontReplacement ReplaceFromConsoleFonts(Image& img, const font::FontFamily& family, int codePage);

// Console fonts read for a replacement: the family, or why not and whether a file could not be
// read at all (CannotRead) rather than refused (Refused).
struct ConsoleFontsRead {
    Outcome outcome = Outcome::Done;
    std::string why;  // "PATH: reason"
    font::FontFamily family;
};
ConsoleFontsRead ReadConsoleFonts(const std::vector<std::string>& paths);

// One console font read on its own (to describe or preview it).
Outcome OutcomeOf(const font::PsfRead& r);

}  // namespace tarnell::ops
