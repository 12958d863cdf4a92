// tarnell-cli cpi, font, preview: the font command's reading of code page files,
// the replacement its OK does, and its preview, without a window.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/cli_console.h"
#include "font/cpi.h"
#include "font/preview.h"
#include "font/replace.h"
#include "font/screen_font.h"
#include "ops/fonts.h"
#include "ops/save.h"
#include "image/decode.h"
#include "image/identify.h"
#include "base/safe_file.h"

namespace tarnell::cli {

namespace {

// A code page file as the font command reads it: its first 100,000 bytes, checked
// and scanned. False (exit status set, reason told) when it lists nothing.
bool LoadCpi(const std::string& path, std::vector<uint8_t>* bytes, font::CpiScan* scan) {
    // An unreadable file ends as a usage error told in the reader's own words. The scan is not
    // touched then, so a caller has to return on false before it looks at either output.
    std::string why;
    if (!ReadFileBytes(path, font::kCpiMaxRead, bytes, &why)) {
        Fail(kUsage, why);
        return false;
    }
    *scan = font::ScanCpi(bytes->data(), static_cast<int>(bytes->size()));
    // The file could be read, so each refusal below is told as not supported, apart from the usage
    // error above. Success sets no exit status: the caller does that once its own work is done.
    switch (scan->check) {
    case font::CpiCheck::Accepted:
        return true;
    case font::CpiCheck::TooShort:
        Fail(kNotSupported, path + ": " + font::TooShortCpiMessage(static_cast<int>(bytes->size())));
        return false;
    // A wrong signature and a code page file without usable entries share one message, so the user
    // can't tell them apart by the text.
    case font::CpiCheck::BadSignature:
    case font::CpiCheck::NoEntries:
        Fail(kNotSupported, path + ": " + font::kUnknownCpiMessage);
        return false;
    }
    // Every case above returns, so this is reached only if check holds a value without a case. It
    // tells nothing and leaves the exit status as it was.
    return false;
}

// The entry the font window would select for this code page number: the first listed.
const font::CpiEntry* FindCodePage(const font::CpiScan& scan, int cp) {
    // The result points into scan.entries: the scan must outlive it, and its entries must not be
    // changed while it is in use.
    for (const font::CpiEntry& e : scan.entries)
        if (e.code_page == cp) return &e;
    // Null stands for a number that is not listed. Both callers turn it into a not supported
    // message before they use the entry.
    return nullptr;
}

// Collects the row counts in the order the fonts are stored. The entry's header is a position in
// the file, so bytes must be the same buffer the entry was scanned from.
std::vector<int> Heights(const std::vector<uint8_t>& bytes, const font::CpiEntry& e) {
    std::vector<int> h;
    for (const font::ScreenFont& f : font::StoredFonts(bytes.data(), static_cast<int>(bytes.size()), e.header))
        h.push_back(f.height);
    return h;
}

// Puts sep between the numbers, not after the last: 8, 14 and 16 with ", " give "8, 14, 16". An
// empty list gives an empty string.
std::string Join(const std::vector<int>& v, const char* sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + std::to_string(v[i]);
    return s;
}

// The callback does the verb's work: it loads and scans the file through LoadCpi, then prints the
// entries as JSON or as text from the same scan, so both forms give the same numbers.
void RegisterCpi(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "cpi", "List a CPI file's EGA code pages as the font window lists them: number, position of the "
               "first screen-font header, heights of the fonts stored from there");
    // The options keep references to these variables, and the command line is parsed after this
    // function has returned. They therefore need static storage, which also lets the callback use
    // them without a capture.
    static std::string file;
    static bool json = false;
    cmd->add_option("FILE", file, "Code page file (.cpi)")->required();
    cmd->add_flag("--json", json, "An array of objects with the keys code_page, offset, heights");
    cmd->callback([] {
        std::vector<uint8_t> bytes;
        font::CpiScan scan;
        // LoadCpi has told the reason and set the status already; a second message here would
        // repeat it.
        if (!LoadCpi(file, &bytes, &scan)) return;
        if (json) {
            // Made an array from the start, so a file with a single code page still gives an array
            // of one object. The ordered type keeps the keys in the order they are assigned below.
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (const font::CpiEntry& e : scan.entries) {
                nlohmann::ordered_json j;
                j["code_page"] = e.code_page;
                j["offset"] = e.header;
                j["heights"] = Heights(bytes, e);
                all.push_back(j);
            }
            std::cout << JsonText(all) << "\n";
        } else {
            std::printf("%s: %zu EGA code page%s\n", file.c_str(), scan.entries.size(),
                        scan.entries.size() == 1 ? "" : "s");
            for (const font::CpiEntry& e : scan.entries)
                std::printf("  %5u  offset %lld  heights %s\n", e.code_page, static_cast<long long>(e.header),
                            Join(Heights(bytes, e), " ").c_str());
        }
        // Set last, once the whole listing is out.
        SetExitStatus(kOk);
    });
}

// The CPI form's code page argument: a number 0 to 65,535. False (usage error told) otherwise.
bool CodePageArg(const std::string& text, int* cp) {
    // std::stol throws for text that does not start with a number and for one too large for a
    // long. Both exceptions end in the empty catch and so in the same message as a number out of
    // range.
    try {
        size_t used = 0;
        // used receives how many characters were read, which exposes trailing text: "437x" gives
        // 437 with used 3 of 4 and is refused. The base is 10, so "0437" is 437, not octal.
        const long v = std::stol(text, &used);
        // The range is checked on the long, before the cast, so a large value can't be cut down to
        // a valid code page.
        if (used == text.size() && v >= 0 && v <= 65535) {
            *cp = static_cast<int>(v);
            return true;
        }
    } catch (const std::exception&) {
    }
    Fail(kUsage, "CODE_PAGE: " + text + " is not a code page number from 0 to 65535");
    return false;
}

// The CPI form of a verb without --codepage: FILE.cpi CODE_PAGE. False (usage error told,
// with forms naming the verb's other forms) when the arguments are not of that form.
bool CpiForm(const std::vector<std::string>& sources, const char* forms, int* number) {
    // Tested before the count, because a lone console font would otherwise get the general message
    // instead of the one naming the option it lacks.
    if (sources.size() == 1 && LooksLikeConsoleFont(sources[0])) {
        Fail(kUsage, sources[0] + ": a console font needs the code page to map it to: --codepage N");
        return false;
    }
    if (sources.size() != 2) {
        Fail(kUsage, forms);
        return false;
    }
    // Only the number is checked here. Whether the first argument is a code page file shows later,
    // when LoadCpi reads it.
    return CodePageArg(sources[1], number);
}

// Works on the image in memory and writes at the very end: image, code page file, entry and
// replacement must all succeed first. Each failure returns early, before the ok status is set.
void ReplaceWithCpi(const std::string& imagePath, const std::string& cpiPath, int cp, const std::string& out) {
    Image img;
    if (!LoadSupportedImage(imagePath, img)) return;
    std::vector<uint8_t> bytes;
    font::CpiScan scan;
    if (!LoadCpi(cpiPath, &bytes, &scan)) return;
    const font::CpiEntry* e = FindCodePage(scan, cp);
    if (!e) return Fail(kNotSupported, cpiPath + ": code page " + std::to_string(cp) + " is not listed");
    // This changes img itself, not a copy, so the later WriteImageFile saves the image with the
    // new fonts.
    const ops::FontReplacement r = ops::ReplaceFromCodePage(img, bytes.data(), static_cast<int>(bytes.size()), e->header);
    // A negative position means there is no font block to copy into. It is tested before
    // changed(), so that the user learns this more exact reason.
    if (r.font_block < 0) return Fail(kNotSupported, imagePath + ": " + font::kNoFontBlockMessage);
    // Nothing copied: the image is as it was, so there is nothing to write.
    if (!r.changed()) return Fail(r.outcome, cpiPath + ": " + r.text + " " + out + " was not written.");
    // The output is looked at only now that there is something to write, and a refusal by
    // OutputTarget ends the verb before WriteImageFile.
    ops::SaveTarget target(out);
    if (!OutputTarget(out, &target)) return;
    const ops::SaveResult saved = ops::WriteImageFile(img, target);
    if (!saved.done()) return Fail(saved.outcome, saved.why);
    std::printf("%s\n", r.text.c_str());
    std::printf("  font block at 0x%04X; fonts copied: %s; alternate tables %s\n", r.font_block,
                Join(r.heights, ", ").c_str(), ops::AltTablesText(r).c_str());
    std::printf("  wrote %d bytes to %s\n", img.bufsize, out.c_str());
    SetExitStatus(kOk);
}

void RegisterFont(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "font", "Replace an image's text-mode fonts, as the font window's OK does, and write the image as a save "
                "writes it (checksum fixed, exactly the image's length). Two forms: 'font IMAGE FILE.cpi CODE_PAGE "
                "-o OUT' copies a code page's fonts from a CPI file; 'font IMAGE FONT.psf[.gz]... --codepage N -o "
                "OUT' maps one to three console fonts (8, 14 and 16 rows, 8 pixels wide) to DOS code page N, each "
                "replacing the image's font of its height");
    static std::string imagePath, out;
    static std::vector<std::string> sources;
    // -1 stands for --codepage not given. The range check on the option keeps a user from entering
    // it, while 0 counts as given.
    static int cp = -1;
    cmd->add_option("IMAGE", imagePath, "Image file (.rom, .bin)")->required();
    // One list takes the arguments of both forms. What they mean is settled in the callback, when
    // it is known whether --codepage was given.
    cmd->add_option("SOURCES", sources, "FILE.cpi CODE_PAGE, or FONT.psf[.gz]... with --codepage")->required();
    cmd->add_option("--codepage", cp, "DOS code page the console fonts are mapped to (437, 850, 866, ...)")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("-o,--output", out, "Image file to write")->required();
    cmd->callback([] {
        // --codepage alone picks the form. With it the sources are taken as console fonts; without
        // it CpiForm demands exactly two, a file and a number.
        if (cp >= 0) return ReplaceWithConsoleFonts(imagePath, sources, cp, out);
        int number = 0;
        if (CpiForm(sources, "give FILE.cpi CODE_PAGE, or console fonts with --codepage N", &number))
            ReplaceWithCpi(imagePath, sources[0], number, out);
    });
}

// Same path as ReplaceWithCpi up to the entry, then draws that entry's font into a bitmap and
// writes the bitmap as PNG.
void PreviewCpi(const std::string& cpiPath, int cp, const std::string& out, int scale) {
    std::vector<uint8_t> bytes;
    font::CpiScan scan;
    if (!LoadCpi(cpiPath, &bytes, &scan)) return;
    const font::CpiEntry* e = FindCodePage(scan, cp);
    if (!e) return Fail(kNotSupported, cpiPath + ": code page " + std::to_string(cp) + " is not listed");
    const int count = static_cast<int>(bytes.size());
    // Read here for its height, which sizes the canvas; the drawing below gets the same buffer and
    // header, so both refer to the same font.
    const font::ScreenFont f = font::ReadScreenFont(bytes.data(), count, e->header);
    // The font window's canvas size, taller for glyphs of more than 16 rows.
    font::GridBitmap bm(font::kGridWidth, std::max(font::GridHeight(16), font::GridHeight(f.height)));
    font::DrawFontPreview(bytes.data(), count, e->header, bm);
    if (!WriteBitmapPng(bm, scale, out)) return;
    // The points are counted on the bitmap before enlarging, the pixel size after it: a grid of
    // 100 x 200 at scale 2 is told as 200x400.
    std::printf("%s: code page %d, %d-row glyphs, %lld points, %dx%d pixels\n", out.c_str(), cp, f.height,
                static_cast<long long>(bm.points()), bm.width() * scale, bm.height() * scale);
    SetExitStatus(kOk);
}

void RegisterPreview(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "preview", "Draw a font as the font window's 16 x 16 grid, to a PNG file (black glyphs on white): "
                   "'preview FILE.cpi CODE_PAGE -o PNG' a code page's first font; 'preview FONT.psf[.gz] --codepage "
                   "N -o PNG' a console font mapped to code page N (codes the font lacks stay blank); 'preview "
                   "--image IMAGE -o PNG [--height H]' the image's own font; 'preview --image IMAGE --boot-screen -o "
                   "PNG [--height 14|16]' the sign-on text in the image's font on an 80 x 25 text screen");
    static std::vector<std::string> sources;
    static std::string out, imagePath;
    static int cp = -1, scale = 1, height = 16;
    static bool bootScreen = false;
    // Not marked as required, since the --image form takes no sources. The callback checks the
    // count for each form instead.
    cmd->add_option("SOURCES", sources, "FILE.cpi CODE_PAGE, or FONT.psf[.gz] with --codepage");
    cmd->add_option("--codepage", cp, "DOS code page a console font is mapped to")->check(CLI::Range(0, 65535));
    cmd->add_option("--image", imagePath, "Draw this image file's own font");
    cmd->add_option("--height", height, "With --image: the font of 8, 14 or 16 rows (default 16)")
        ->check(CLI::IsMember({8, 14, 16}));
    cmd->add_flag("--boot-screen", bootScreen,
                  "With --image: the sign-on lines (area 1, then area 2) one per row from the top left of an 80 x 25 "
                  "text screen, light grey on black, in the image's 16-row font (or 14 with --height 14)");
    cmd->add_option("-o,--output", out, "PNG file to write")->required();
    cmd->add_option("--scale", scale, "Whole factor to enlarge the grid by")->check(CLI::Range(1, 8));
    cmd->callback([cmd] {
        // Must come first: the next test takes an empty path as --image not given, so an empty
        // value would otherwise slip into the other forms.
        if (!NoEmptyValues(*cmd, {"--image"})) return;
        // The image forms are settled before --codepage is looked at, and both return from here.
        if (!imagePath.empty()) {
            if (!sources.empty()) return Fail(kUsage, "--image takes no other font");
            if (bootScreen) return PreviewBootScreen(imagePath, height, out, scale);
            return PreviewImageFont(imagePath, height, out, scale);
        }
        // Reached only without --image, so the flag has no image to take its text from.
        if (bootScreen) return Fail(kUsage, "--boot-screen draws an image's sign-on text: give --image IMAGE");
        if (cp >= 0) {
            // One font fills the grid, so exactly one is taken here, unlike the font verb with its
            // list.
            if (sources.size() != 1) return Fail(kUsage, "give one console font with --codepage N");
            return PreviewConsoleFont(sources[0], cp, out, scale);
        }
        int number = 0;
        if (CpiForm(sources, "give FILE.cpi CODE_PAGE, FONT.psf --codepage N, or --image IMAGE", &number))
            PreviewCpi(sources[0], number, out, scale);
    });
}

}  // namespace

// Adds the three subcommands. It has to run before the app parses the command line; the work
// itself happens in their callbacks.
void RegisterFontVerbs(CLI::App& app) {
    RegisterCpi(app);
    RegisterFont(app);
    RegisterPreview(app);
}

}  // namespace tarnell::cli
