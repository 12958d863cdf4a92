// Replacing the text-mode fonts of a video BIOS image with a code page's fonts.
//
// The image's font block is found by its content (image/layout.h): the first four rows of
// the smiling face (code 1) of its 8-row font, 0x7E 0x81 0xA5 0x81, searched from image
// offset 6,144 on. With F the block's start (glyph 0 of the 8-row font):
//   F + 0       8-row font, 256 x 8 bytes
//   F + 2,048   14-row font, 256 x 14 bytes
//   F + 5,632   16-row font, 256 x 16 bytes
//   F + 9,728   alternate 9-pixel table for 14 rows: entries of a code byte and
//               14 rows, ended by a 0 code byte; the 16-row table (a code byte and
//               16 rows per entry) follows that 0, ended the same way.
//
// Every read and write stays inside the image (bufsize bytes, at most the
// 65,536-byte buffer), every copy inside its font's area, and every byte copied
// comes from the bytes the code page file's read delivered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/screen_font.h"
#include "image/image.h"
#include "image/layout.h"

namespace tarnell::font {

constexpr const char* kNoFontBlockTitle = "ERROR!";
constexpr const char* kNoFontBlockMessage = "Can't find font pointer in BIOS image!";
constexpr const char* kReplacedTitle = "";
constexpr const char* kReplacedMessage = "Font replaced!";
constexpr const char* kNothingCopiedTitle = "ERROR!";
constexpr int kAltTableMaxEntries = 255;  // entries a table holds at most before its 0 code

// Start F of the font block, or -1: the first match p of the smile rows with
// 6,144 <= p < extent - 9,728 gives F = p - 8.
int FindFontBlock(const Image& img);

// What one round of the copy did.
struct CopyRound {
    ScreenFont font;            // the header the round looked at
    bool copied_font = false;   // a copyable header (height 8, 14 or 16, count >= 0, inside)
    bool cut_off = false;       // copyable, but its glyphs run past the bytes read: nothing copied
    int64_t dest = 0;           // image offset of the first byte copied
    int64_t bytes = 0;          // bytes copied (after clipping to the area)

    bool copied() const { return bytes > 0; }
};

struct AltTables {
    bool recognised = false;    // words 0x001D, 0x0022, 0x002B at F + 9,728, + 9,743, + 9,758
    int entries14 = 0;          // entries zeroed in each table
    int entries16 = 0;
    // 14 or 16 when that table has no 0 code within 255 entries inside the image: then
    // neither table was touched. 0 otherwise.
    int unended = 0;
    bool blanked() const { return recognised && unended == 0; }
};

struct ReplaceResult {
    int font_block = -1;        // F, or -1 when none was found (then nothing changed)
    CopyRound rounds[3];
    AltTables tables;
};

// Three rounds from the header at pos, by height; a height other than 8, 14 or 16,
// a negative number of characters, or a header outside the bytes read copies
// nothing and leaves the position where it is. A font whose glyphs run past the
// bytes read is copied not at all (never half old, half new). Glyph bytes that
// would land outside their area are clipped.
void CopyCodePageFonts(Image& img, int F, const uint8_t* fnt, int count, int64_t pos,
                       CopyRound rounds[3]);

// The alternate tables stand at F + 9,728: their first entries are those of codes 0x1D,
// 0x22 and 0x2B.
bool AltTablesRecognised(const Image& img, int F);

// Zeroes both alternate tables entry by entry when they are recognised and each
// ends in its 0 code within 255 entries inside the image; otherwise both stay.
AltTables BlankAlternateTables(Image& img, int F);

// The whole replacement: search, the three copies, the blanking. When no font is
// copied the image stays as it was (the tables are not blanked either). Does not
// touch the checksum byte unless a copy or the blanking reaches it.
ReplaceResult ReplaceFonts(Image& img, const uint8_t* fnt, int count, int64_t pos);

// What the replacement did, for the user: "Font replaced!" whenever a font was
// copied (with a line on each height not copied and on tables left as they were),
// else that nothing was copied and why. The font block must have been found.
struct ReplaceReport {
    bool copied = false;
    std::string title, text;
    std::vector<int> heights;  // the heights copied, in the order copied
};
ReplaceReport DescribeReplace(const ReplaceResult& r);

// The line a report of a replacement adds when the alternate tables were left for want of
// their 0 end (a line end and the sentence); empty otherwise.
std::string TablesLeftNote(const AltTables& t);

}  // namespace tarnell::font
