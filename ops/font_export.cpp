/*
 * Turns the text-mode fonts held in an image into the bytes of a CPI, PSF2 or PNG file and, when
 * given a path, writes them out. ExportImageFonts takes the format from the path's ending, has
 * ExportFontBytes build everything in memory, and touches the disk only once that has succeeded.
 * Refusals and failures come back as a FontExport with its outcome, problem and why filled in.
 */
#include "ops/font_export.h"

#include <algorithm>
#include <cctype>

#include "base/safe_file.h"
#include "font/codepage.h"
#include "font/console.h"
#include "font/export.h"
#include "font/png.h"
#include "font/preview.h"
#include "font/replace.h"

namespace tarnell::ops {

namespace {

// Compares backwards from both ends, ignoring case, so "A.CPI" ends with ".cpi". The size test
// must come first: a shorter s would be read past its beginning.
bool EndsWith(const std::string& s, const char* e) {
    const std::string x = e;
    return s.size() >= x.size() && std::equal(x.rbegin(), x.rend(), s.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Draws into the sink moved right by dx.
class Shifted : public font::GlyphRowSink {
public:
    // Holds a reference, so the target sink must outlive this object.
    Shifted(font::GlyphRowSink& to, int dx) : to_(to), dx_(dx) {}
    void row(int x, int y, uint8_t bits) override { to_.row(x + dx_, y, bits); }

private:
    font::GlyphRowSink& to_;
    int dx_;
};

FontExport Failed(FontExport::Problem p, Outcome o, const std::string& why) {
    FontExport r;
    r.outcome = o;
    r.problem = p;
    r.why = why;
    return r;
}

}  // namespace

ExportFormat ExportFormatOf(const std::string& path) {
    if (EndsWith(path, ".cpi")) return ExportFormat::Cpi;
    if (EndsWith(path, ".psf")) return ExportFormat::Psf;
    if (EndsWith(path, ".png")) return ExportFormat::Png;
    return ExportFormat::None;
}

// The code page matters to CPI and PSF only, and height to PSF only; PNG ignores both.
FontExport ExportFontBytes(const Image& img, ExportFormat format, int codePage, int height) {
    using P = FontExport::Problem;
    if (format == ExportFormat::None) return Failed(P::Write, Outcome::Refused, "no format: .cpi, .psf or .png");
    const int F = font::FindFontBlock(img);
    if (F < 0) return Failed(P::NoFontBlock, Outcome::Refused, font::kNoFontBlockMessage);
    // Points into the image's own buffer, so it is valid only while img is.
    const uint8_t* block = img.buff.data() + F;
    FontExport r;
    std::string why;
    if (format == ExportFormat::Cpi) {
        // Checked before the cast to 16 bits, which would turn 65536 into 0.
        if (codePage < 0 || codePage > 65535)
            return Failed(P::CodePage, Outcome::Refused, "code page " + std::to_string(codePage) + " is not 0 to 65535");
        r.bytes = font::BuildCpiFile(block, static_cast<uint16_t>(codePage));
        r.what = "code page " + std::to_string(codePage) + " with the image's 16-, 14- and 8-row fonts, " +
                 std::to_string(r.bytes.size()) + " bytes";
    } else if (format == ExportFormat::Psf) {
        const font::CodePageChars* chars = nullptr;
        // Characters are looked up only for a listed code page; chars stays null for others, and
        // the refusal below names the accepted ones.
        for (int n : font::ConsoleCodePages())
            if (n == codePage) chars = font::CodePageCharacters(n);
        if (!chars) {
            std::string list;
            for (int n : font::ConsoleCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(n);
            return Failed(P::CodePage, Outcome::Refused,
                          "code page " + std::to_string(codePage) + " cannot be mapped to; the code pages are " + list);
        }
        // A wrong height also reports Problem::CodePage, so only why tells the two apart.
        if (height != 8 && height != 14 && height != 16)
            return Failed(P::CodePage, Outcome::Refused, "a font of " + std::to_string(height) + " rows: 8, 14 or 16");
        r.bytes = font::BuildPsf2(font::ImageFont(img, height), height, *chars);
        r.what = "PSF2 font of 8 x " + std::to_string(height) + " pixels, 256 glyphs, Unicode table of code page " +
                 std::to_string(codePage) + ", " + std::to_string(r.bytes.size()) + " bytes";
    } else {
        const int w = font::kGridWidth, gap = 16;
        // Three grids with two gaps between them, as tall as the 16-row grid needs. Grid i starts
        // at i * (w + gap), so the second begins 16 pixels after the first ends.
        font::GridBitmap bm(3 * w + 2 * gap, font::GridHeight(16));
        for (int i = 0; i < 3; ++i) {
            Shifted s(bm, i * (w + gap));
            const int h = font::kFamilyHeights[i];
            font::DrawGlyphGrid(font::ImageFont(img, h), 256 * h, 0, h, 0, 256, s);
        }
        if (!font::EncodeGridPng(bm, 1, 0x000000, 0xFFFFFF, &r.bytes, &why))
            return Failed(P::Write, Outcome::CannotWrite, why);
        r.what = "the image's 8-, 14- and 16-row fonts, " + std::to_string(bm.width()) + "x" +
                 std::to_string(bm.height()) + " pixels";
    }
    // The outcome starts as Refused and becomes Done only here, after the chosen format's bytes
    // are built.
    r.outcome = Outcome::Done;
    return r;
}

FontExport ExportImageFonts(const Image& img, const std::string& out, int codePage, int height) {
    const ExportFormat format = ExportFormatOf(out);
    if (format == ExportFormat::None)
        return Failed(FontExport::Problem::Write, Outcome::Refused,
                      out + ": the output's name must end in .cpi, .psf or .png");
    FontExport r = ExportFontBytes(img, format, codePage, height);
    if (!r.done()) {
        // None was turned away above, so a Write problem here is a failed PNG encoding, whose
        // reason lacks the path.
        if (format == ExportFormat::Png && r.problem == FontExport::Problem::Write) r.why = out + ": " + r.why;
        return r;
    }
    std::string why;
    if (!WriteFileSafely(out, r.bytes.data(), r.bytes.size(), &why))
        return Failed(FontExport::Problem::Write, Outcome::CannotWrite, why);
    r.message = out + ": " + r.what;
    return r;
}

}  // namespace tarnell::ops
