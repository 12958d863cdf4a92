/*
 * Puts the screen fonts of a code page in place of those in a loaded image. ReplaceFonts locates
 * the font block by a byte pattern, copies up to three fonts from the file bytes and, only if one
 * was copied, blanks the two alternate tables. The image buffer is edited in place within
 * ImageExtent, and the outcome is collected in a ReplaceResult. DescribeReplace turns that result
 * into the user's text and does not need the image.
 */
#include "font/replace.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"

namespace tarnell::font {

int FindFontBlock(const Image& img) {
    const int extent = ImageExtent(img);
    const ConstByteView in(img.buff.data(), static_cast<size_t>(extent));
    // The first position from 6,144 on, below extent - 9,728, where the rows stand.
    const int64_t p = in.find(kFontSearchStart, extent - kFontBlockBytes, kSmileRows, sizeof kSmileRows);
    // The pattern stands kSmileRowsAt bytes into the block, so that distance is taken off to get
    // the block's start.
    return p < 0 ? -1 : static_cast<int>(p) - kSmileRowsAt;
}

// Each round takes the header at pos, and pos then moves behind that font's glyphs to the next
// header. The font's height, not the round number, selects the area it is written to.
void CopyCodePageFonts(Image& img, int F, const uint8_t* fnt, int count, int64_t pos,
                       CopyRound rounds[3]) {
    const int64_t extent = ImageExtent(img);
    for (int r = 0; r < 3; ++r) {
        CopyRound& round = rounds[r];
        round = CopyRound{};
        round.font = ReadScreenFont(fnt, count, pos);
        const ScreenFont& f = round.font;
        // pos stays where it is, so the remaining rounds meet the same header and fail in the same
        // way.
        if (!Copyable(f)) continue;
        round.copied_font = true;
        int areaOff = 0, areaSize = 0;
        FontAreaFor(f.height, &areaOff, &areaSize);
        const int64_t areaBegin = std::max<int64_t>(static_cast<int64_t>(F) + areaOff, 0);
        const int64_t areaEnd = std::min<int64_t>(static_cast<int64_t>(F) + areaOff + areaSize, extent);
        const int64_t len = f.glyph_bytes();
        const int64_t src = f.glyphs();
        const int64_t dst = static_cast<int64_t>(F) + areaOff + f.aspect;
        // Byte i goes from src + i to dst + i; keep the i for which both lie inside.
        pos = src + len;
        // A font cut off by the end of the bytes read is not copied at all.
        if (src + len > static_cast<int64_t>(count)) {
            round.cut_off = true;
            continue;
        }
        // The range is cut to the font's own area, so a font cannot spill into its neighbour. With
        // an area from 6,000 to 8,048, an extent of 7,000, dst 6,000 and 2,048 glyph bytes, lo is
        // 0 and hi is 1,000.
        const int64_t lo = std::max<int64_t>({0, areaBegin - dst, -src});
        const int64_t hi = std::min<int64_t>(len, areaEnd - dst);
        if (lo < hi) {
            std::memmove(img.buff.data() + dst + lo, fnt + src + lo, static_cast<size_t>(hi - lo));
            round.dest = dst + lo;
            round.bytes = hi - lo;
        }
    }
}

namespace {

// Where the table of entries of the given size starting at q ends (the position of its 0
// code), or -1 when no 0 code comes within 255 entries inside the image.
int64_t TableEnd(const ConstByteView& in, int64_t q, int entrySize, int64_t extent) {
    // The bound is inclusive, so a table with the full number of entries is still accepted when
    // its 0 code comes right after the last one.
    for (int k = 0; k <= kAltTableMaxEntries && q < extent; ++k, q += entrySize)
        if (in.u8(q) == 0) return q;
    return -1;
}

// Joins the heights as prose: 16, 14 and 8 become "16, 14 and 8 rows", a single 16 becomes "16
// rows".
std::string Rows(const std::vector<int>& heights) {
    std::string s;
    for (size_t i = 0; i < heights.size(); ++i)
        s += (i == 0 ? "" : i + 1 == heights.size() ? " and " : ", ") + std::to_string(heights[i]);
    return s + " rows";
}

// Why a round copied nothing; the first round looks at the code page's first font.
std::string WhyNotCopied(const CopyRound& r, bool first) {
    const ScreenFont& f = r.font;
    const std::string font = first ? "the code page's first font" : "the code page's next font";
    const std::string rows = " (" + std::to_string(f.height) + " rows)";
    int off = 0, size = 0;
    // The tests follow the order in which a font is read: a header outside the bytes has no count
    // or height to report, and the glyphs matter only once the height fits.
    if (!f.inside) return font + " lies past the end of the bytes read from the file";
    if (f.count < 0) return font + " gives a negative number of characters (" + std::to_string(f.count) + ")";
    if (!FontAreaFor(f.height, &off, &size))
        return font + " has " + std::to_string(f.height) + " rows; only fonts of 8, 14 and 16 rows fit the image";
    if (r.cut_off) return font + rows + " is cut off by the end of the file";
    return font + rows + " puts no glyph inside the image's " + std::to_string(f.height) + "-row font (" +
           std::to_string(f.count) + " characters from code " + std::to_string(f.aspect) + ")";
}

}  // namespace

bool AltTablesRecognised(const Image& img, int F) {
    const ConstByteView in(img.buff.data(), static_cast<size_t>(ImageExtent(img)));
    const int64_t q0 = static_cast<int64_t>(F) + kAltTable14;
    // The three codes stand 15 bytes apart and the last read covers bytes 30 and 31, hence the 32
    // bytes tested first.
    return in.inside(q0, 32) && in.u16(q0) == 0x001D && in.u16(q0 + 15) == 0x0022 && in.u16(q0 + 30) == 0x002B;
}

AltTables BlankAlternateTables(Image& img, int F) {
    AltTables t;
    const int64_t extent = ImageExtent(img);
    ByteView out(img.buff.data(), static_cast<size_t>(extent));
    const int64_t q0 = static_cast<int64_t>(F) + kAltTable14;
    t.recognised = AltTablesRecognised(img, F);
    if (!t.recognised) return t;
    // Both ends are found before anything changes: a table without its end leaves both.
    const int64_t end14 = TableEnd(out, q0, kAltEntry14, extent);
    if (end14 < 0) {
        t.unended = 14;
        return t;
    }
    // The 16-row table begins right behind the 0 code of the 14-row table, so it can be found only
    // once that end is known.
    const int64_t end16 = TableEnd(out, end14 + 1, kAltEntry16, extent);
    if (end16 < 0) {
        t.unended = 16;
        return t;
    }
    // TableEnd moves in steps of whole entries, so both divisions are exact.
    t.entries14 = static_cast<int>((end14 - q0) / kAltEntry14);
    t.entries16 = static_cast<int>((end16 - end14 - 1) / kAltEntry16);
    // The end codes are already 0 and are left out of the fill. Afterwards each table starts with
    // a 0 code and so reads as empty.
    out.fill(q0, end14 - q0, 0);
    out.fill(end14 + 1, end16 - end14 - 1, 0);
    return t;
}

ReplaceResult ReplaceFonts(Image& img, const uint8_t* fnt, int count, int64_t pos) {
    ReplaceResult res;
    res.font_block = FindFontBlock(img);
    if (res.font_block < 0) return res;
    CopyCodePageFonts(img, res.font_block, fnt, count, pos, res.rounds);
    const bool any = std::any_of(std::begin(res.rounds), std::end(res.rounds), [](const CopyRound& r) { return r.copied(); });
    // No new font: the old fonts keep their alternate glyphs too.
    if (any) res.tables = BlankAlternateTables(img, res.font_block);
    return res;
}

ReplaceReport DescribeReplace(const ReplaceResult& r) {
    ReplaceReport rep;
    // Only the first round that failed is kept, since later rounds may just repeat its failure at
    // the same header.
    int missed = -1;
    for (int k = 0; k < 3; ++k) {
        if (r.rounds[k].copied()) rep.heights.push_back(r.rounds[k].font.height);
        else if (missed < 0) missed = k;
    }
    rep.copied = !rep.heights.empty();
    if (!rep.copied) {
        rep.title = kNothingCopiedTitle;
        rep.text = "No font was copied: " + WhyNotCopied(r.rounds[0], true) + ". The image is unchanged.";
        return rep;
    }
    rep.title = kReplacedTitle;
    rep.text = kReplacedMessage;
    std::vector<int> distinct = rep.heights;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The copies are compared as a set, so the order in the file does not matter. Heights 16, 14,
    // 8 give the plain message, while 16, 16, 8 lack the 14-row font and are listed.
    if (distinct != std::vector<int>{8, 14, 16}) {
        rep.text += "\nCopied: " + Rows(rep.heights) + ".";
        if (missed >= 0) rep.text += " Not copied: " + WhyNotCopied(r.rounds[missed], missed == 0) + ".";
    }
    rep.text += TablesLeftNote(r.tables);
    return rep;
}

std::string TablesLeftNote(const AltTables& t) {
    // A note is due only when the tables were recognised but one had no end; unrecognised tables
    // are passed over in silence.
    if (!t.recognised || !t.unended) return {};
    return "\nThe alternate 9-pixel tables were left as they were: the " + std::to_string(t.unended) +
           "-row table has no 0 end within " + std::to_string(kAltTableMaxEntries) + " entries.";
}

}  // namespace tarnell::font
