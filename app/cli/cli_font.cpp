// tarnell-cli cpi, font, preview: the font command's reading of code page files,
// the replacement its OK does, and its preview, without a window.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "font/cpi.h"
#include "font/preview.h"
#include "font/replace.h"
#include "font/screen_font.h"
#include "image/decode.h"
#include "image/identify.h"
#include "image/safe_file.h"

namespace tarnell::cli {

namespace {

void Fail(int status, const std::string& text) {
    std::fprintf(stderr, "tarnell-cli: %s\n", text.c_str());
    SetExitStatus(status);
}

// A code page file as the font command reads it: its first 100,000 bytes, checked
// and scanned. False (exit status set, reason told) when it lists nothing.
bool LoadCpi(const std::string& path, std::vector<uint8_t>* bytes, font::CpiScan* scan) {
    std::string why;
    if (!ReadFileBytes(path, font::kCpiMaxRead, bytes, &why)) {
        Fail(kUsage, why);
        return false;
    }
    *scan = font::ScanCpi(bytes->data(), static_cast<int>(bytes->size()));
    switch (scan->check) {
    case font::CpiCheck::Accepted:
        return true;
    case font::CpiCheck::TooShort:
        Fail(kNotSupported, path + ": " + font::TooShortCpiMessage(static_cast<int>(bytes->size())));
        return false;
    case font::CpiCheck::BadSignature:
    case font::CpiCheck::NoEntries:
        Fail(kNotSupported, path + ": " + font::kUnknownCpiMessage);
        return false;
    }
    return false;
}

// The entry the font window would select for this code page number: the first listed.
const font::CpiEntry* FindCodePage(const font::CpiScan& scan, int cp) {
    for (const font::CpiEntry& e : scan.entries)
        if (e.code_page == cp) return &e;
    return nullptr;
}

std::vector<int> Heights(const std::vector<uint8_t>& bytes, const font::CpiEntry& e) {
    std::vector<int> h;
    for (const font::ScreenFont& f : font::StoredFonts(bytes.data(), static_cast<int>(bytes.size()), e.header))
        h.push_back(f.height);
    return h;
}

std::string Join(const std::vector<int>& v, const char* sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + std::to_string(v[i]);
    return s;
}

void RegisterCpi(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "cpi", "List a CPI file's EGA code pages as the font window lists them: number, position of the "
               "first screen-font header, heights of the fonts stored from there");
    static std::string file;
    static bool json = false;
    cmd->add_option("FILE", file, "Code page file (.cpi)")->required();
    cmd->add_flag("--json", json, "An array of objects with the keys code_page, offset, heights");
    cmd->callback([] {
        std::vector<uint8_t> bytes;
        font::CpiScan scan;
        if (!LoadCpi(file, &bytes, &scan)) return;
        if (json) {
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (const font::CpiEntry& e : scan.entries) {
                nlohmann::ordered_json j;
                j["code_page"] = e.code_page;
                j["offset"] = e.header;
                j["heights"] = Heights(bytes, e);
                all.push_back(j);
            }
            std::cout << all.dump(2) << "\n";
        } else {
            std::printf("%s: %zu EGA code page%s\n", file.c_str(), scan.entries.size(),
                        scan.entries.size() == 1 ? "" : "s");
            for (const font::CpiEntry& e : scan.entries)
                std::printf("  %5u  offset %lld  heights %s\n", e.code_page, static_cast<long long>(e.header),
                            Join(Heights(bytes, e), " ").c_str());
        }
        SetExitStatus(kOk);
    });
}

void RegisterFont(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "font", "Replace an image's text-mode fonts with a code page's fonts, as the font window's OK does, "
                "and write the image as a save writes it (checksum fixed, exactly the image's length)");
    static std::string imagePath, cpiPath, out;
    static int cp = 0;
    cmd->add_option("IMAGE", imagePath, "Image file (.rom, .bin)")->required();
    cmd->add_option("CPI", cpiPath, "Code page file (.cpi)")->required();
    cmd->add_option("CODE_PAGE", cp, "Code page number as the font window lists it")->required()->check(
        CLI::Range(0, 65535));
    cmd->add_option("-o,--output", out, "Image file to write")->required();
    cmd->callback([] {
        Image img;
        std::string why;
        if (!LoadImageFile(imagePath, img, &why)) return Fail(kUsage, why);
        Decoded d;
        if (img.bytes().u16(0) != 0xAA55 || DecodeImage(img, d) != 0)
            return Fail(kNotSupported, imagePath + ": not a supported GeForce 256, GeForce2 or GeForce3 image");
        std::vector<uint8_t> bytes;
        font::CpiScan scan;
        if (!LoadCpi(cpiPath, &bytes, &scan)) return;
        const font::CpiEntry* e = FindCodePage(scan, cp);
        if (!e) return Fail(kNotSupported, cpiPath + ": code page " + std::to_string(cp) + " is not listed");
        const font::ReplaceResult r = font::ReplaceFonts(img, bytes.data(), static_cast<int>(bytes.size()), e->header);
        if (r.font_block < 0) return Fail(kNotSupported, imagePath + ": " + font::kNoFontBlockMessage);
        const font::ReplaceReport report = font::DescribeReplace(r);
        // Nothing copied: the image is as it was, so there is nothing to write.
        if (!report.copied) return Fail(kNotSupported, cpiPath + ": " + report.text + " " + out + " was not written.");
        CalcCheckSumm(img);
        if (!WriteFileSafely(out, img.buff.data(), static_cast<size_t>(img.bufsize), &why)) return Fail(kUsage, why);
        std::printf("%s\n", report.text.c_str());
        const std::string tables = !r.tables.recognised ? "not recognised, left as they were"
                                   : r.tables.unended   ? "left as they were: the " + std::to_string(r.tables.unended) +
                                                            "-row table has no 0 end within 255 entries"
                                                        : "blanked";
        std::printf("  font block at 0x%04X; fonts copied: %s; alternate tables %s\n", r.font_block,
                    Join(report.heights, ", ").c_str(), tables.c_str());
        std::printf("  wrote %d bytes to %s\n", img.bufsize, out.c_str());
        SetExitStatus(kOk);
    });
}

void RegisterPreview(CLI::App& app) {
    auto* cmd = app.add_subcommand("preview", "Draw a code page's first font as the font window's 16 x 16 grid, "
                                              "to a PNG file (black glyphs on white)");
    static std::string cpiPath, out;
    static int cp = 0, scale = 1;
    cmd->add_option("CPI", cpiPath, "Code page file (.cpi)")->required();
    cmd->add_option("CODE_PAGE", cp, "Code page number as the font window lists it")->required()->check(
        CLI::Range(0, 65535));
    cmd->add_option("-o,--output", out, "PNG file to write")->required();
    cmd->add_option("--scale", scale, "Whole factor to enlarge the grid by")->check(CLI::Range(1, 8));
    cmd->callback([] {
        std::vector<uint8_t> bytes;
        font::CpiScan scan;
        if (!LoadCpi(cpiPath, &bytes, &scan)) return;
        const font::CpiEntry* e = FindCodePage(scan, cp);
        if (!e) return Fail(kNotSupported, cpiPath + ": code page " + std::to_string(cp) + " is not listed");
        const int count = static_cast<int>(bytes.size());
        const font::ScreenFont f = font::ReadScreenFont(bytes.data(), count, e->header);
        // The font window's canvas size, taller for glyphs of more than 16 rows.
        font::GridBitmap bm(font::kGridWidth, std::max(font::GridHeight(16), font::GridHeight(f.height)));
        font::DrawFontPreview(bytes.data(), count, e->header, bm);
        QImage img(bm.width() * scale, bm.height() * scale, QImage::Format_RGB32);
        img.fill(qRgb(255, 255, 255));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (bm.at(x / scale, y / scale)) img.setPixel(x, y, qRgb(0, 0, 0));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        std::string why;
        if (!img.save(&buf, "PNG")) return Fail(kUsage, out + ": the PNG could not be encoded");
        if (!WriteFileSafely(out, reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()), &why))
            return Fail(kUsage, why);
        std::printf("%s: code page %d, %d-row glyphs, %lld points, %dx%d pixels\n", out.c_str(), cp, f.height,
                    static_cast<long long>(bm.points()), img.width(), img.height());
        SetExitStatus(kOk);
    });
}

}  // namespace

void RegisterFontVerbs(CLI::App& app) {
    RegisterCpi(app);
    RegisterFont(app);
    RegisterPreview(app);
}

}  // namespace tarnell::cli
