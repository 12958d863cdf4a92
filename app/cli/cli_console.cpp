// tarnell-cli psf, export-fonts, and the console font forms of font and preview.
#include "app/cli/cli_console.h"


#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/cli/cli.h"
#include "font/boot_screen.h"
#include "font/codepage.h"
#include "font/console.h"
#include "font/png.h"
#include "font/psf.h"
#include "font/replace.h"
#include "image/decode.h"
#include "image/identify.h"
#include "base/safe_file.h"
#include "ops/font_export.h"
#include "ops/fonts.h"
#include "ops/load.h"
#include "ops/save.h"

namespace tarnell::cli {

// Encodes in memory first, so a bitmap that cannot be encoded leaves the output untouched. On
// false the failure has been told and the caller just returns.
bool WriteBitmapPng(const font::GridBitmap& bm, int scale, const std::string& out, uint32_t ink, uint32_t paper) {
    std::vector<uint8_t> png;
    std::string why;
    if (!font::EncodeGridPng(bm, scale, ink, paper, &png, &why)) {
        Fail(kUsage, out + ": " + why);
        return false;
    }
    return WriteOutput(out, png.data(), png.size());
}

// Keeps apart a file that could not be read and one that was read but is not a supported image,
// since their exit statuses differ. Callers return on false without a message of their own.
bool LoadSupportedImage(const std::string& path, Image& img) {
    const ops::ImageLoad load = ops::LoadImageFile(path, img);
    if (!load.read) Fail(load.outcome(), load.read_error);
    else if (!load.supported()) Fail(load.outcome(), path + ": " + ops::kNotSupportedImage);
    return load.supported();
}

// Goes by the name first and by the content only when the name does not settle it. A name ending
// in .psf is therefore taken as a console font even when the file is missing, and the reader then
// reports the real trouble.
bool LooksLikeConsoleFont(const std::string& path) {
    for (const char* e : {".psf", ".psfu", ".psf.gz", ".psfu.gz"}) {
        const std::string ext = e;
        // The ending is compared with case, so FONT.PSF is decided by its first bytes. The size
        // test keeps the subtraction from wrapping below zero for a path shorter than the ending.
        if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) return true;
    }
    std::vector<uint8_t> head;
    std::string why;
    // Four bytes are enough for the longest of the three marks, that of PSF2. A file that cannot
    // be read counts as no console font.
    if (!ReadFileBytes(path, 4, &head, &why)) return false;
    // A gzip file of any content passes here; whether a font is inside is found out only when it
    // is read.
    return font::IsGzip(head.data(), head.size()) || font::HasPsf1Magic(head.data(), head.size()) ||
           font::HasPsf2Magic(head.data(), head.size());
}

namespace {

// Accepts only the code pages in ConsoleCodePages. On null the usage error, with the list of those
// pages, has already been told.
const font::CodePageChars* CodePageOrFail(int codePage) {
    const font::CodePageChars* cp = nullptr;
    for (int n : font::ConsoleCodePages())
        if (n == codePage) cp = font::CodePageCharacters(n);
    if (!cp) {
        std::string list;
        for (int n : font::ConsoleCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(n);
        Fail(kUsage, "code page " + std::to_string(codePage) + " cannot be mapped to; the code pages are " + list);
    }
    return cp;
}

// Called twice on the same flags to split the heights into two lists. With {true, false, true},
// want = true names the first and third heights and want = false the second; an empty list reads
// "none".
std::string HeightsText(const std::array<bool, 3>& which, bool want) {
    std::string s;
    for (int i = 0; i < 3; ++i)
        if (which[i] == want) s += (s.empty() ? "" : ", ") + std::to_string(font::kFamilyHeights[i]);
    return s.empty() ? "none" : s;
}

// Draws a grid of 256 glyphs of height rows into the sink.
void DrawFont(const uint8_t* glyphs, int height, font::GlyphRowSink& sink) {
    // The glyphs lie one after another, one byte per row, so a 16-row font takes 256 * 16 = 4096
    // bytes. The buffer must hold that many for the height passed.
    font::DrawGlyphGrid(glyphs, 256 * height, 0, height, 0, 256, sink);
}

// Builds the full description once for both outputs of psf: the JSON form prints it as it is, and
// the text form takes its code page lines from it.
nlohmann::ordered_json Describe(const std::string& path, const font::PsfFont& f) {
    nlohmann::ordered_json j;
    PutName(j, "file", path);
    j["format"] = f.version == 1 ? "PSF1" : "PSF2";
    j["gzip"] = f.gzipped;
    j["height"] = f.height;
    j["width"] = f.width;
    j["glyphs"] = f.glyph_count;
    j["unicode_table"] = f.has_table;
    j["sequences"] = f.sequences;
    // An empty problem text means that the font can replace one in an image; the text output
    // prints the problem itself.
    j["fits_image"] = font::FamilyFontProblem(f).empty();
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (const font::CodePageCoverage& c : font::CoverageByCodePage(f)) {
        nlohmann::ordered_json p;
        p["code_page"] = c.code_page;
        const char* name = font::CodePageName(c.code_page);
        // A code page without a name gives null here, which the text output turns into an empty
        // column.
        p["name"] = name ? nlohmann::ordered_json(name) : nlohmann::ordered_json();
        p["covered"] = c.covered;
        pages.push_back(p);
    }
    j["codepages"] = pages;
    return j;
}

void RegisterPsf(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "psf", "Describe Linux console fonts (PSF1, PSF2, plain or gzip): format, size, glyphs, Unicode table, and "
               "how many of each DOS code page's 256 codes the font has glyphs for, the best covered first");
    // The options are static because the callback runs after this function has returned and
    // captures nothing.
    static std::vector<std::string> files;
    static bool json = false;
    cmd->add_option("FONT", files, "Console font files (.psf, .psf.gz, .psfu, .psfu.gz)")->required();
    cmd->add_flag("--json", json,
                  "One JSON object per file (an array for several files) with the keys file, format, gzip, height, "
                  "width, glyphs, unicode_table, sequences, fits_image, codepages [{code_page, name, covered}]");
    cmd->callback([] {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        // The worst status over all files, since one bad file does not stop the others from being
        // described.
        int status = kOk;
        for (const std::string& path : files) {
            const font::PsfRead r = font::ReadPsfFile(path);
            if (!r.ok) {
                Fail(ops::OutcomeOf(r), font::PsfReadFailure(path, r));
                // Fail has just set the exit status, which is read back and kept if it is higher.
                // Statuses 2 and then 1 leave 2, where the plain exit status would have ended at
                // 1.
                status = std::max(status, ExitStatus());
                continue;
            }
            const nlohmann::ordered_json j = Describe(path, r.font);
            if (json) {
                all.push_back(j);
                continue;
            }
            const font::PsfFont& f = r.font;
            std::printf("%s: PSF%d%s, %d x %d pixels, %d glyphs, %s\n", path.c_str(), f.version,
                        f.gzipped ? " (gzip)" : "", f.width, f.height, f.glyph_count,
                        f.has_table ? "Unicode table" : "no Unicode table (code n shows glyph n)");
            const std::string problem = font::FamilyFontProblem(f);
            if (!problem.empty()) std::printf("  cannot replace an image's font: %s\n", problem.c_str());
            for (const auto& p : j["codepages"])
                std::printf("  %-5d %-32s %3d of 256\n", p["code_page"].get<int>(),
                            p["name"].is_null() ? "" : p["name"].get<std::string>().c_str(), p["covered"].get<int>());
        }
        // The shape follows the number of files named and not the number read. One good file gives
        // a bare object, two files of which one failed give an array of one, and a single failed
        // file gives an empty array.
        if (json) std::cout << (all.size() == 1 && files.size() == 1 ? JsonText(all[0]) : JsonText(all)) << "\n";
        // Set last, so that the highest status found replaces whatever the latest failure left.
        SetExitStatus(status);
    });
}

void RegisterExportFonts(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "export-fonts", "Write an image's own text-mode fonts to a file: .cpi (a code page file with one EGA code "
                        "page holding the 8-, 14- and 16-row fonts), .psf (a PSF2 console font of one height with a "
                        "Unicode table from the code page, for setfont) or .png (a sheet of all three fonts)");
    static std::string imagePath, out, format;
    static int cp = 437, height = 16;
    cmd->add_option("IMAGE", imagePath, "Image file (.rom, .bin)")->required();
    cmd->add_option("-o,--output", out, "File to write: .cpi, .psf or .png ('-' for standard output, with --format)")
        ->required();
    cmd->add_option("--format", format, "cpi, psf or png: what to write whatever the output's name")
        ->check(CLI::IsMember({"cpi", "psf", "png"}));
    cmd->add_option("--codepage", cp, "Code page number of the CPI entry, or whose characters the PSF table gives "
                                      "(default 437)")->check(CLI::Range(0, 65535));
    cmd->add_option("--height", height, "Rows of the font a .psf file gets: 8, 14 or 16 (default 16)")
        ->check(CLI::IsMember({8, 14, 16}));
    cmd->callback([] {
        // The format option is made to look like a file ending, so "psf" becomes ".psf" and one
        // function decides both cases. It wins over the output's name. An output of "-" has no
        // ending and needs the option.
        const std::string kind = format.empty() ? out : "." + format;
        const ops::ExportFormat fmt = ops::ExportFormatOf(kind);
        if (fmt == ops::ExportFormat::None)
            return Fail(kUsage, out + ": the output's name must end in .cpi, .psf or .png, or --format must say which");
        Image img;
        if (!LoadSupportedImage(imagePath, img)) return;
        // The file's bytes are made in memory, and each kind of problem is told before the output
        // is opened. A refused export so leaves an existing file as it was.
        const ops::FontExport r = ops::ExportFontBytes(img, fmt, cp, height);
        switch (r.problem) {
            case ops::FontExport::Problem::NoFontBlock: return Fail(kNotSupported, imagePath + ": " + r.why);
            case ops::FontExport::Problem::CodePage: return Fail(kUsage, r.why);
            case ops::FontExport::Problem::Write: return Fail(kUsage, out + ": " + r.why);
            case ops::FontExport::Problem::None: break;
        }
        if (!WriteOutput(out, r.bytes.data(), r.bytes.size())) return;
        std::printf("%s: %s\n", out.c_str(), r.what.c_str());
        SetExitStatus(kOk);
    });
}

}  // namespace

// Everything that can be refused is checked before the output is opened: the image, the code page,
// the fonts and the image's font block. The replacement is done on the image in memory, and only
// the finished result is written.
void ReplaceWithConsoleFonts(const std::string& imagePath, const std::vector<std::string>& fonts, int codePage,
                             const std::string& out) {
    Image img;
    if (!LoadSupportedImage(imagePath, img)) return;
    const font::CodePageChars* cp = CodePageOrFail(codePage);
    if (!cp) return;
    const ops::ConsoleFontsRead read = ops::ReadConsoleFonts(fonts);
    // The fonts are read as one family and taken together: if the outcome is not Done, the verb
    // ends with no height replaced.
    if (read.outcome != ops::Outcome::Done) return Fail(read.outcome, read.why);
    const ops::FontReplacement r = ops::ReplaceFromConsoleFonts(img, read.family, codePage);
    // A negative offset means that the image has no font block, so there is nothing to replace and
    // nothing is saved.
    if (r.font_block < 0) return Fail(kNotSupported, imagePath + ": " + font::kNoFontBlockMessage);
    ops::SaveTarget target(out);
    if (!OutputTarget(out, &target)) return;
    const ops::SaveResult saved = ops::WriteImageFile(img, target);
    if (!saved.done()) return Fail(saved.outcome, saved.why);
    std::printf("%s\n", font::kReplacedMessage);
    std::printf("  font block at 0x%04X; code page %s\n", r.font_block, font::CodePageLabel(codePage).c_str());
    std::printf("  heights replaced: %s; kept as the image had them: %s\n", HeightsText(r.replaced, true).c_str(),
                HeightsText(r.replaced, false).c_str());
    // Lists the kept glyphs for the replaced heights only, such as "3 of the 8-row font, 0 of the
    // 16-row font". A height that was not replaced keeps its whole font and is named in the line
    // above.
    std::string perHeight;
    for (int i = 0; i < 3; ++i)
        if (r.replaced[i])
            perHeight += (perHeight.empty() ? "" : ", ") + std::to_string(r.kept[i]) + " of the " +
                         std::to_string(font::kFamilyHeights[i]) + "-row font";
    std::printf("  codes that kept the image's glyph (the font lacks their character): %d (%s)\n", r.kept_total(),
                perHeight.c_str());
    std::printf("  alternate tables %s\n", ops::AltTablesText(r).c_str());
    std::printf("  wrote %d bytes to %s\n", img.bufsize, out.c_str());
    SetExitStatus(kOk);
}

// Unlike an image's font, a console font has its own glyph order. It is first arranged by the code
// page into 256 glyphs, so that cell n of the picture shows code n.
void PreviewConsoleFont(const std::string& fontPath, int codePage, const std::string& out, int scale) {
    const font::CodePageChars* cp = CodePageOrFail(codePage);
    if (!cp) return;
    const font::PsfRead r = font::ReadPsfFile(fontPath);
    if (!r.ok) return Fail(ops::OutcomeOf(r), font::PsfReadFailure(fontPath, r));
    // The same test as for a replacement, so a font that could not go into an image is refused
    // here as well.
    const std::string problem = font::FamilyFontProblem(r.font);
    if (!problem.empty()) return Fail(kNotSupported, fontPath + ": " + problem);
    const std::vector<uint8_t> glyphs = font::ArrangedFont(r.font, *cp);
    // The size is fixed whatever the font's height, so previews of 8-row and 16-row fonts have the
    // same dimensions at one scale.
    font::GridBitmap bm(font::kGridWidth, font::GridHeight(16));
    DrawFont(glyphs.data(), r.font.height, bm);
    if (!WriteBitmapPng(bm, scale, out)) return;
    std::printf("%s: %s mapped to code page %d, %d-row glyphs, %d of 256 codes, %lld points, %dx%d pixels\n",
                out.c_str(), fontPath.c_str(), codePage, r.font.height, font::Coverage(r.font, *cp),
                static_cast<long long>(bm.points()), bm.width() * scale, bm.height() * scale);
    SetExitStatus(kOk);
}

void PreviewImageFont(const std::string& imagePath, int height, const std::string& out, int scale) {
    Image img;
    if (!LoadSupportedImage(imagePath, img)) return;
    // Null when the image has no font block, which must be tested before anything is drawn.
    const uint8_t* glyphs = font::ImageFont(img, height);
    if (!glyphs) return Fail(kNotSupported, imagePath + ": " + font::kNoFontBlockMessage);
    font::GridBitmap bm(font::kGridWidth, font::GridHeight(16));
    DrawFont(glyphs, height, bm);
    if (!WriteBitmapPng(bm, scale, out)) return;
    std::printf("%s: the image's %d-row font, %lld points, %dx%d pixels\n", out.c_str(), height,
                static_cast<long long>(bm.points()), bm.width() * scale, bm.height() * scale);
    SetExitStatus(kOk);
}

// Draws the image's info lines with its own font. Only text and glyphs come from the image; the
// colours are the boot screen constants passed to the encoder.
void PreviewBootScreen(const std::string& imagePath, int height, const std::string& out, int scale) {
    // Tested before the file is loaded, so a wrong height is a usage error even when the image is
    // bad too.
    if (height != 14 && height != 16) return Fail(kUsage, "--boot-screen: the screen is drawn with the font of 14 or 16 rows");
    Image img;
    // Loaded here and not through LoadSupportedImage, because the decoded info lines are needed
    // and that helper gives back only the image.
    const ops::ImageLoad load = ops::LoadImageFile(imagePath, img);
    if (!load.read) return Fail(load.outcome(), load.read_error);
    if (!load.supported()) return Fail(load.outcome(), imagePath + ": " + ops::kNotSupportedImage);
    const Decoded& d = load.decoded;
    const uint8_t* glyphs = font::ImageFont(img, height);
    if (!glyphs) return Fail(kNotSupported, imagePath + ": " + font::kNoFontBlockMessage);
    // The lines of the second info area follow those of the first. They are put together in a
    // copy, so the decoded image stays as it was.
    std::vector<std::string> lines = d.info.lines1;
    lines.insert(lines.end(), d.info.lines2.begin(), d.info.lines2.end());
    font::GridBitmap bm(font::BootScreenWidth(), font::BootScreenHeight(height));
    const int cells = font::DrawBootScreen(lines, glyphs, height, bm);
    if (!WriteBitmapPng(bm, scale, out, font::kBootScreenInk, font::kBootScreenPaper)) return;
    // The reported line count stops at the rows of the screen, since the info areas may hold more
    // lines than fit on it.
    std::printf("%s: the boot screen's text in the image's %d-row font, %zu lines, %d characters, %dx%d pixels "
                "(the text and the font; where a card's own code prints it is not known)\n",
                out.c_str(), height, std::min(lines.size(), static_cast<size_t>(font::kScreenRows)), cells,
                bm.width() * scale, bm.height() * scale);
    SetExitStatus(kOk);
}

// Registers only the two verbs with commands of their own; the replacement and preview functions
// above are plain functions for other verbs to call.
void RegisterConsoleFontVerbs(CLI::App& app) {
    RegisterPsf(app);
    RegisterExportFonts(app);
}

}  // namespace tarnell::cli
