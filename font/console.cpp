/*
 * Fits console fonts into a BIOS image in the order of a code page. GlyphsForCodePage is the core:
 * it gives each code a glyph number, and both the coverage counts and ArrangeGlyphs work from that
 * result. ReadFamily collects the fonts and refuses a wrong size or a repeated height, AddSiblings
 * can then fill in heights from files beside the first one, and ReplaceFromConsoleFonts writes the
 * fonts over the image's own. That happens in place, so a second replacement builds on the glyphs
 * the first one left.
 */
#include "font/console.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "font/screen_font.h"

namespace tarnell::font {

std::array<int, 256> GlyphsForCodePage(const PsfFont& f, const CodePageChars& cp) {
    std::array<int, 256> g;
    g.fill(-1);
    if (!f.has_table) {
        // The code page plays no part here. A font of 512 glyphs gives its first 256, and one of
        // 128 leaves codes 128..255 at -1.
        for (int c = 0; c < 256 && c < f.glyph_count; ++c) g[c] = c;
        return g;
    }
    // Walking the glyphs in order, the first glyph to list a code's character takes the
    // code. The kept code pages' indexes are made once (the font window maps a font per
    // height, and again at each change of code page); another table gets its own here.
    const CodeIndex* kept = KeptCodeIndex(cp);
    std::optional<CodeIndex> own;
    if (!kept) own.emplace(cp);
    const CodeIndex& index = kept ? *kept : *own;
    // Codes still without a glyph; at 0 the walk can stop, since later glyphs could change
    // nothing.
    int left = index.size();
    const char32_t* chars = f.chars.all.data();
    // Glyph i's characters are all[start[i]] up to all[start[i + 1]], so start needs one entry
    // more than there are glyphs.
    const uint32_t* start = f.chars.start.data();
    const int glyphs = static_cast<int>(f.chars.size());
    for (int i = 0; i < glyphs && left > 0; ++i)
        for (uint32_t k = start[i], end = start[i + 1]; k < end; ++k)
            index.forEachCode(chars[k], [&](uint8_t code) {
                // Codes that share a character all get the glyph. If glyphs 5 and 40 both list
                // U+00E9, code 0x82 of 437 keeps glyph 5.
                if (g[code] < 0) {
                    g[code] = i;
                    --left;
                }
            });
    return g;
}

int Coverage(const PsfFont& f, const CodePageChars& cp) {
    const std::array<int, 256> g = GlyphsForCodePage(f, cp);
    return static_cast<int>(std::count_if(g.begin(), g.end(), [](int i) { return i >= 0; }));
}

std::vector<CodePageCoverage> CoverageByCodePage(const PsfFont& f) {
    std::vector<CodePageCoverage> v;
    for (int cp : ConsoleCodePages()) {
        // The pointer needs no null test because ConsoleCodePages leaves out pages without
        // characters.
        const int n = Coverage(f, *CodePageCharacters(cp));
        if (n > 0) v.push_back({cp, n});
    }
    // Stable, so 437 stays ahead of 850 when both are fully covered.
    std::stable_sort(v.begin(), v.end(), [](const CodePageCoverage& a, const CodePageCoverage& b) {
        return a.covered > b.covered;
    });
    return v;
}

std::string CoverageLabel(const CodePageCoverage& c) {
    return CodePageLabel(c.code_page) + ", " + std::to_string(c.covered) + " of 256";
}

// The index of a height's font area (0, 1, 2 for 8, 14, 16 rows), or -1.
int HeightSlot(int height) {
    const FontArea* a = FontAreaOf(height);
    return a ? static_cast<int>(a - kFontAreas) : -1;
}

std::string FamilyFontProblem(const PsfFont& f) {
    // The last test asks for one byte per row, which ArrangeGlyphs relies on when it steps and
    // copies by height.
    if (f.width == 8 && HeightSlot(f.height) >= 0 && f.bytes_per_glyph == f.height) return {};
    return "a font of " + std::to_string(f.width) + " x " + std::to_string(f.height) +
           " pixels; the image holds fonts 8 pixels wide of 8, 14 or 16 rows";
}

// out needs room for 256 x height bytes and may be image itself. At 14 rows, code 0x41 is written
// at 65 x 14 = 910.
int ArrangeGlyphs(const PsfFont& f, const CodePageChars& cp, const uint8_t* image, uint8_t* out) {
    const int h = f.height;
    const std::array<int, 256> g = GlyphsForCodePage(f, cp);
    int kept = 0;
    for (int c = 0; c < 256; ++c) {
        uint8_t* dst = out + static_cast<size_t>(c) * h;
        if (g[c] >= 0) {
            std::memcpy(dst, f.glyph(g[c]), static_cast<size_t>(h));
        } else {
            const uint8_t* own = image + static_cast<size_t>(c) * h;
            // When working in place the two pointers are equal and the glyph already stands where
            // it belongs.
            if (own != dst) std::memmove(dst, own, static_cast<size_t>(h));
            ++kept;
        }
    }
    return kept;
}

FamilyResult ReplaceFromConsoleFonts(Image& img, const std::vector<const PsfFont*>& fonts, const CodePageChars& cp) {
    FamilyResult r;
    r.font_block = FindFontBlock(img);
    if (r.font_block < 0) return r;
    for (const PsfFont* f : fonts) {
        const int slot = HeightSlot(f->height);
        // A font that does not fit is passed over without a message; its replaced flag stays
        // false.
        if (slot < 0 || !FamilyFontProblem(*f).empty()) continue;
        int off = 0, size = 0;
        FontAreaFor(f->height, &off, &size);
        // The search keeps F + 9,736 below bufsize, so the whole area lies inside the image.
        uint8_t* area = img.buff.data() + r.font_block + off;
        r.kept[slot] = ArrangeGlyphs(*f, cp, area, area);
        r.replaced[slot] = true;
    }
    if (r.replaced[1] || r.replaced[2]) r.tables = BlankAlternateTables(img, r.font_block);
    return r;
}

std::vector<std::string> SiblingFonts(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    std::string name = p.filename().string();
    // The extension: .psf, .psfu, with or without .gz.
    std::string ext;
    for (const char* e : {".psf.gz", ".psfu.gz", ".psf", ".psfu"}) {
        const size_t n = std::strlen(e);
        if (name.size() > n && name.compare(name.size() - n, n, e) == 0) {
            ext = e;
            break;
        }
    }
    if (ext.empty()) return {};
    const std::string stem = name.substr(0, name.size() - ext.size());
    // Only the digits at the end count. For "Lat15-VGA16" d goes from 11 to 9, giving base
    // "Lat15-VGA" and own "16"; the 15 is left alone.
    size_t d = stem.size();
    while (d > 0 && stem[d - 1] >= '0' && stem[d - 1] <= '9') --d;
    // A size written as rows x columns ("VGA28x16") names no height of a family.
    if (d == stem.size() || d == 0 || stem[d - 1] == 'x') return {};
    const std::string base = stem.substr(0, d), own = stem.substr(d);
    std::vector<std::string> out;
    for (int h : kFamilyHeights) {
        if (std::to_string(h) == own) continue;
        const fs::path sib = p.parent_path() / (base + std::to_string(h) + ext);
        // With an error code the test does not throw, so a folder that cannot be read simply
        // yields no siblings.
        std::error_code ec;
        if (fs::is_regular_file(sib, ec)) out.push_back(sib.string());
    }
    return out;
}

const PsfFont* FontFamily::of(int height) const {
    for (const PsfFont& f : fonts)
        if (f.height == height) return &f;
    return nullptr;
}

// The pointers lead into fonts. Adding a font, as AddSiblings does, may move the elements, so ask
// again afterwards.
std::vector<const PsfFont*> FontFamily::all() const {
    std::vector<const PsfFont*> v;
    for (const PsfFont& f : fonts) v.push_back(&f);
    return v;
}

namespace {

// Why the font cannot join the family, or empty.
std::string JoinProblem(const FontFamily& fam, const PsfFont& f) {
    std::string p = FamilyFontProblem(f);
    if (!p.empty()) return p;
    // fonts and paths are filled in step, so one index serves both.
    for (size_t i = 0; i < fam.fonts.size(); ++i)
        if (fam.fonts[i].height == f.height)
            return "a second font of " + std::to_string(f.height) + " rows (" + fam.paths[i] + " has them)";
    return {};
}

}  // namespace

bool ReadFamily(const std::vector<std::string>& paths, FontFamily* out, std::string* why, bool* unreadable) {
    *out = FontFamily{};
    if (unreadable) *unreadable = false;
    if (paths.empty() || paths.size() > 3) {
        *why = "one to three console fonts are needed, one for each of the heights 8, 14 and 16";
        return false;
    }
    for (const std::string& path : paths) {
        PsfRead r = ReadPsfFile(path);
        const std::string problem = r.ok ? JoinProblem(*out, r.font) : r.error;
        // On failure, out keeps the fonts accepted before this file.
        if (!problem.empty()) {
            *why = r.ok ? path + ": " + problem : PsfReadFailure(path, r);
            if (unreadable) *unreadable = r.unreadable;
            return false;
        }
        out->fonts.push_back(std::move(r.font));
        out->paths.push_back(path);
    }
    return true;
}

int AddSiblings(FontFamily* family) {
    if (family->paths.empty()) return 0;
    int added = 0;
    // The list is complete before the loop starts, so adding to paths inside it is harmless.
    for (const std::string& path : SiblingFonts(family->paths.front())) {
        PsfRead r = ReadPsfFile(path);
        // The height comes from the font as read, so a file whose name promises another height
        // cannot slip in a duplicate.
        if (!r.ok || !JoinProblem(*family, r.font).empty()) continue;
        family->fonts.push_back(std::move(r.font));
        family->paths.push_back(path);
        ++added;
    }
    return added;
}

std::vector<uint8_t> ArrangedFont(const PsfFont& f, const CodePageChars& cp) {
    std::vector<uint8_t> out(static_cast<size_t>(256) * f.bytes_per_glyph, 0);
    if (f.bytes_per_glyph != f.height) return out;  // only fonts 8 pixels wide are arranged
    // Takes the place of the image's font, so codes the font lacks come out empty. Heights other
    // than 8, 14 and 16 work here too.
    const std::vector<uint8_t> blank(out.size(), 0);
    ArrangeGlyphs(f, cp, blank.data(), out.data());
    return out;
}

// The result points into img.buff: it shows later changes to the image and lasts only as long as
// that buffer stays put.
const uint8_t* ImageFont(const Image& img, int height) {
    const int F = FindFontBlock(img);
    int off = 0, size = 0;
    if (F < 0 || !FontAreaFor(height, &off, &size)) return nullptr;
    return img.buff.data() + F + off;
}

}  // namespace tarnell::font
