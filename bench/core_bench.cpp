// The core paths beside their references, measured in one run.
//
//   Decode/Image64K        DecodeImage of the worst-case 64 KiB image     Ref/Memchr64K
//   WriteBack/Image64K     EditsFromDecoded + ApplyEdits (checksum too)   Ref/Memcpy64K
//   CpiScan/EGA            ScanCpi over EGA.CPI as one read delivers it   Ref/MemmemEGA
//   Preview/EGA            DrawGP onto the font window's canvas           Ref/FillCanvasImage
//   FontCopy/EGA           ReplaceFonts into the worst-case image         Ref/Memcpy9728
//   ConsoleFont/Lat15      ReadPsf of Lat15-VGA16.psf.gz (gzip) and its   Ref/UncompressLat15
//                          glyphs arranged by code page 850
//
// scripts/bench pairs each path with its reference and prints the ratios.
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/font_cmds.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "bench/bench_images.h"
#include "font/codepage.h"
#include "font/console.h"
#include "font/cpi.h"
#include "font/psf.h"
#include "font/replace.h"
#include "font/screen_font.h"
#include "image/decode.h"
#include "image/writeback.h"

using namespace tarnell;

namespace {

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "tarnell_bench: %s\n", what);
    std::exit(1);
}

Image LoadedImage() {
    const std::vector<uint8_t> bytes = bench::WorstCaseImage();
    if (bytes.size() != kImageBufSize) Die("the benchmark image is not 64 KiB");
    Image img;
    std::memcpy(img.buff.data(), bytes.data(), bytes.size());
    return img;
}

// EGA.CPI as the font command's read delivers it: at most 100,000 bytes.
const std::vector<uint8_t>& EgaCpi() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(std::string(TARNELL_CPI_DIR) + "/EGA.CPI", std::ios::binary);
        std::vector<uint8_t> v((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (v.empty()) Die("cannot read EGA.CPI");
        if (v.size() > static_cast<size_t>(font::kCpiMaxRead)) v.resize(font::kCpiMaxRead);
        return v;
    }();
    return bytes;
}

int64_t FirstCodePage() {
    const auto& f = EgaCpi();
    const font::CpiScan s = font::ScanCpi(f.data(), static_cast<int>(f.size()));
    if (s.check != font::CpiCheck::Accepted) Die("EGA.CPI does not scan");
    return s.entries.front().header;
}

// --- Decode -------------------------------------------------------------------------

void Decode_Image64K(benchmark::State& state) {
    Image img = LoadedImage();
    Decoded d;
    if (DecodeImage(img, d) != 0 || !d.tables.lists_found) Die("the benchmark image does not decode");
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeImage(img, d));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBufSize);
}
BENCHMARK(Decode_Image64K);

void Ref_Memchr64K(benchmark::State& state) {
    Image img = LoadedImage();
    if (std::memchr(img.buff.data(), bench::kAbsentByte, img.buff.size()) != nullptr)
        Die("the absent byte occurs in the benchmark image");
    for (auto _ : state) {
        benchmark::DoNotOptimize(img.buff.data());
        benchmark::DoNotOptimize(std::memchr(img.buff.data(), bench::kAbsentByte, img.buff.size()));
    }
    state.SetBytesProcessed(state.iterations() * kImageBufSize);
}
BENCHMARK(Ref_Memchr64K);

// --- Write-back ---------------------------------------------------------------------

void WriteBack_Image64K(benchmark::State& state) {
    Image img = LoadedImage();
    Decoded d;
    if (DecodeImage(img, d) != 0) Die("the benchmark image does not decode");
    for (auto _ : state) {
        const Edits e = EditsFromDecoded(d);
        benchmark::DoNotOptimize(ApplyEdits(img, e));
        benchmark::ClobberMemory();
    }
    if (ByteSum(img) != 0) Die("the write-back left a wrong checksum");
}
BENCHMARK(WriteBack_Image64K);

void Ref_Memcpy64K(benchmark::State& state) {
    static Image a = LoadedImage(), b;
    for (auto _ : state) {
        std::memcpy(b.buff.data(), a.buff.data(), kImageBufSize);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Ref_Memcpy64K);

// --- Code page scan -----------------------------------------------------------------

void CpiScan_EGA(benchmark::State& state) {
    const auto& f = EgaCpi();
    for (auto _ : state) {
        font::CpiScan s = font::ScanCpi(f.data(), static_cast<int>(f.size()));
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.size()));
}
BENCHMARK(CpiScan_EGA);

// One memmem pass for the device name over the same bytes: every occurrence, each
// search starting behind the last one found.
void Ref_MemmemEGA(benchmark::State& state) {
    const auto& f = EgaCpi();
    for (auto _ : state) {
        int found = 0;
        const uint8_t* p = f.data();
        const uint8_t* end = f.data() + f.size();
        while (const void* hit = memmem(p, static_cast<size_t>(end - p), font::kEgaDeviceName, 8)) {
            ++found;
            p = static_cast<const uint8_t*>(hit) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.size()));
}
BENCHMARK(Ref_MemmemEGA);

// --- Preview ------------------------------------------------------------------------

// The font window, loaded from the real panel file, with EGA.CPI in the code page buffer.
void SetUpFontWindow() {
    static bool done = false;
    if (done) return;
    done = true;
    app::InstallCallbackTable();
    app::fp = LoadPanel(0, TARNELL_UIR, app::kFontPanelResource);
    if (app::fp < 0) Die("cannot load the font window");
    const auto& f = EgaCpi();
    std::copy(f.begin(), f.end(), app::fntbuff.begin());
    app::fntcount = static_cast<int>(f.size());
}

void Preview_EGA(benchmark::State& state) {
    SetUpFontWindow();
    const font::ScreenFont f = font::ReadScreenFont(app::fntbuff.data(), app::fntcount, FirstCodePage());
    if (!f.inside) Die("the first code page's header is outside the file");
    for (auto _ : state) {
        app::DrawGP(f.glyphs(), static_cast<int16_t>(f.height), f.aspect, f.count);
    }
}
BENCHMARK(Preview_EGA);

void Ref_FillCanvasImage(benchmark::State& state) {
    SetUpFontWindow();
    const QImage shown = rte::CanvasImage(app::fp, app::FONT_CANVAS);
    QImage img(shown.size(), shown.format());
    for (auto _ : state) {
        img.fill(qRgb(255, 255, 255));
        benchmark::DoNotOptimize(img.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Ref_FillCanvasImage);

// --- Font copy ----------------------------------------------------------------------

void FontCopy_EGA(benchmark::State& state) {
    Image img = LoadedImage();
    Decoded d;
    if (DecodeImage(img, d) != 0) Die("the benchmark image does not decode");
    const auto& f = EgaCpi();
    const int64_t pos = FirstCodePage();
    const int F = font::FindFontBlock(img);
    if (F < 0) Die("no font block in the benchmark image");
    // The blanking zeroes the alternate tables: put their bytes back before each copy
    // (256 bytes, a small part of the figure) so every round does the whole work.
    uint8_t tables[256];
    std::memcpy(tables, img.buff.data() + F + tarnell::kAltTable14, sizeof tables);
    for (auto _ : state) {
        std::memcpy(img.buff.data() + F + tarnell::kAltTable14, tables, sizeof tables);
        font::ReplaceResult r = font::ReplaceFonts(img, f.data(), static_cast<int>(f.size()), pos);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    const font::ReplaceResult r = font::ReplaceFonts(img, f.data(), static_cast<int>(f.size()), pos);
    if (r.font_block != F || r.rounds[0].bytes + r.rounds[1].bytes + r.rounds[2].bytes != font::kCodePageFontBytes)
        Die("the font copy did not copy one code page's fonts");
}
BENCHMARK(FontCopy_EGA);

void Ref_Memcpy9728(benchmark::State& state) {
    const auto& f = EgaCpi();
    static Image img;
    for (auto _ : state) {
        std::memcpy(img.buff.data() + 0x2000, f.data() + 0x100, font::kCodePageFontBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Ref_Memcpy9728);

// Debian's Lat15-VGA16 console font as its file holds it (gzip).
const std::vector<uint8_t>& Lat15Gz() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in("/usr/share/consolefonts/Lat15-VGA16.psf.gz", std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (b.size() < 18) Die("no /usr/share/consolefonts/Lat15-VGA16.psf.gz (console-setup-linux)");
        return b;
    }();
    return bytes;
}

void ConsoleFont_Lat15(benchmark::State& state) {
    const auto& gz = Lat15Gz();
    const font::CodePageChars* cp = font::CodePageCharacters(850);  // converted once, as the program keeps it
    if (!cp) Die("the program carries no table of code page 850");
    std::vector<uint8_t> out(4096), blank(4096, 0);
    for (auto _ : state) {
        const font::PsfRead r = font::ReadPsf(gz.data(), gz.size());
        if (!r.ok) Die("Lat15-VGA16.psf.gz does not read");
        benchmark::DoNotOptimize(font::ArrangeGlyphs(r.font, *cp, blank.data(), out.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ConsoleFont_Lat15);

// The same compressed bytes through zlib's uncompress: the deflate data behind the gzip
// header, given the zlib header and the Adler-32 check that uncompress reads.
void Ref_UncompressLat15(benchmark::State& state) {
    const auto& gz = Lat15Gz();
    size_t p = 10;
    const uint8_t flags = gz[3];
    if (flags & 4) p += 2 + (gz[p] | (gz[p + 1] << 8));
    if (flags & 8) while (p < gz.size() && gz[p++] != 0) {}
    if (flags & 16) while (p < gz.size() && gz[p++] != 0) {}
    if (flags & 2) p += 2;
    const size_t isize = gz[gz.size() - 4] | (gz[gz.size() - 3] << 8) | (gz[gz.size() - 2] << 16) |
                         (static_cast<size_t>(gz[gz.size() - 1]) << 24);
    std::vector<uint8_t> plain(isize);
    const font::PsfRead r = font::ReadPsf(gz.data(), gz.size());
    std::vector<uint8_t> z = {0x78, 0x9C};
    z.insert(z.end(), gz.begin() + static_cast<long>(p), gz.end() - 8);
    // The Adler-32 of the unpacked bytes, from a first unpacking with the gzip wrapper.
    std::vector<uint8_t> first;
    std::string why;
    if (!font::Gunzip(gz.data(), gz.size(), isize, &first, &why) || first.size() != isize || !r.ok)
        Die("Lat15-VGA16.psf.gz does not unpack");
    const uLong a = adler32(adler32(0, nullptr, 0), first.data(), static_cast<uInt>(first.size()));
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(a >> (8 * i)));
    for (auto _ : state) {
        uLongf n = static_cast<uLongf>(plain.size());
        if (uncompress(plain.data(), &n, z.data(), static_cast<uLong>(z.size())) != Z_OK || n != isize)
            Die("uncompress refused the font's deflate data");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Ref_UncompressLat15);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
