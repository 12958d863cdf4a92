/*
 * Replaces the image's text-mode fonts and turns the low-level result into one FontReplacement,
 * holding flags for code and a finished title and text for the user. Both replace functions work
 * alike: they start from a Refused result, return early with an error text when they cannot go on,
 * and set Done only if a font was copied. ReadConsoleFonts prepares the family that
 * ReplaceFromConsoleFonts takes. FateOf settles what became of the alternate tables, and
 * AltTablesText puts that into words.
 */
#include "ops/fonts.h"

#include "base/paths.h"
#include "font/codepage.h"

namespace tarnell::ops {

namespace {

// lookedAt is tested first because t says nothing about the image when no search was made. A
// nonzero unended is the row count of the table without an end, the number AltTablesText prints; 0
// means neither table lacks one.
AltTablesFate FateOf(const font::AltTables& t, bool lookedAt) {
    if (!lookedAt) return AltTablesFate::Untouched;
    if (!t.recognised) return AltTablesFate::NotRecognised;
    return t.unended ? AltTablesFate::Unended : AltTablesFate::Blanked;
}

}  // namespace

std::string AltTablesText(const FontReplacement& r) {
    switch (r.tables_fate) {
    case AltTablesFate::Untouched: return "left as they were (no 14- or 16-row font)";
    case AltTablesFate::NotRecognised: return "not recognised, left as they were";
    case AltTablesFate::Unended:
        return "left as they were: the " + std::to_string(r.tables.unended) + "-row table has no 0 end within " +
               std::to_string(font::kAltTableMaxEntries) + " entries";
    case AltTablesFate::Blanked: return "blanked";
    }
    // The switch covers each enumerator, so only a value outside the enum gets here.
    return {};
}

FontReplacement ReplaceFromCodePage(Image& img, const uint8_t* cpi, int count, int64_t pos) {
    FontReplacement out;
    const font::ReplaceResult r = font::ReplaceFonts(img, cpi, count, pos);
    out.font_block = r.font_block;
    if (r.font_block < 0) {
        out.title = font::kNoFontBlockTitle;
        out.text = font::kNoFontBlockMessage;
        return out;
    }
    const font::ReplaceReport report = font::DescribeReplace(r);
    out.heights = report.heights;
    // A height without a slot (negative HeightSlot) stays listed in heights but sets no flag,
    // which keeps the index inside the array of three.
    for (int h : report.heights)
        if (const int slot = font::HeightSlot(h); slot >= 0) out.replaced[static_cast<size_t>(slot)] = true;
    out.tables = r.tables;
    // The tables are looked at once any font was copied.
    out.tables_fate = FateOf(r.tables, report.copied);
    out.outcome = report.copied ? Outcome::Done : Outcome::Refused;
    out.title = report.title;
    out.text = report.text;  // with font::TablesLeftNote's line when the tables were left
    return out;
}

FontReplacement ReplaceFromConsoleFonts(Image& img, const font::FontFamily& family, int codePage) {
    FontReplacement out;
    out.code_page = codePage;
    const font::CodePageChars* chars = font::CodePageCharacters(codePage);
    // Checked before the image is handed on, so an unknown code page changes nothing; font_block
    // stays -1 although no search was made.
    if (!chars) {
        out.title = "ERROR!";
        out.text = "Code page " + std::to_string(codePage) + " cannot be mapped to.";
        return out;
    }
    const font::FamilyResult r = font::ReplaceFromConsoleFonts(img, family.all(), *chars);
    out.font_block = r.font_block;
    if (r.font_block < 0) {
        out.title = font::kNoFontBlockTitle;
        out.text = font::kNoFontBlockMessage;
        return out;
    }
    out.replaced = r.replaced;
    out.kept = r.kept;
    for (int i = 0; i < 3; ++i) {
        if (!r.replaced[i]) continue;
        out.heights.push_back(font::kFamilyHeights[i]);
        const font::PsfFont* f = family.of(font::kFamilyHeights[i]);
        // The font is found by its address, not its contents, and its index then picks the path:
        // fonts and paths must run in parallel.
        for (size_t k = 0; k < family.fonts.size(); ++k)
            if (&family.fonts[k] == f) out.from[static_cast<size_t>(i)] = family.paths[k];
    }
    out.tables = r.tables;
    // Slots 1 and 2 are the 14- and 16-row fonts; replacing only the 8-row font gives Untouched.
    out.tables_fate = FateOf(r.tables, r.replaced[1] || r.replaced[2]);
    out.outcome = out.heights.empty() ? Outcome::Refused : Outcome::Done;

    std::string replaced, kept;
    for (int i = 0; i < 3; ++i) {
        const int h = font::kFamilyHeights[i];
        if (!r.replaced[i]) {
            // With only the 16-row font replaced, kept ends as "8, 14".
            kept += (kept.empty() ? "" : ", ") + std::to_string(h);
            continue;
        }
        // The two counts share the 256 codes: with 6 kept, the line tells 250 codes and 6 kept.
        replaced += "\n  " + std::to_string(h) + " rows from " + FileNameOf(out.from[static_cast<size_t>(i)]) + ": " +
                    std::to_string(256 - r.kept[i]) + " codes, " + std::to_string(r.kept[i]) +
                    " kept the image's glyph";
    }
    out.title = font::kReplacedTitle;
    out.text = std::string(font::kReplacedMessage) + "\nCode page " + font::CodePageLabel(codePage) + "." + replaced +
               "\n" + std::to_string(r.kept_total()) +
               " codes kept the image's glyph: the fonts have no glyph for their characters.";
    if (!kept.empty()) out.text += "\nNo file gave the fonts of " + kept + " rows: they stay as the image had them.";
    out.text += font::TablesLeftNote(r.tables);
    return out;
}

ConsoleFontsRead ReadConsoleFonts(const std::vector<std::string>& paths) {
    ConsoleFontsRead r;
    bool unreadable = false;
    // unreadable matters only on failure; on success the outcome keeps its default, Done.
    if (!font::ReadFamily(paths, &r.family, &r.why, &unreadable))
        r.outcome = unreadable ? Outcome::CannotRead : Outcome::Refused;
    return r;
}

Outcome OutcomeOf(const font::PsfRead& r) {
    return r.ok ? Outcome::Done : r.unreadable ? Outcome::CannotRead : Outcome::Refused;
}

}  // namespace tarnell::ops
