// Small patches over a console font file (PSF1 or PSF2, with and without a Unicode table, or
// none: any bytes as a console font file; see fuzz_common.h), plain or through the gzip path
// (the high bit of the input's second byte): the reader reads
// only the bytes given and refuses with a reason or gives a font its fields describe;
// the mapping to every code page and the replacement of an image's fonts write only
// inside the font areas of that height and the alternate tables.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font/codepage.h"
#include "font/console.h"
#include "font/psf.h"
#include "font/replace.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/fixtures/psf_builder.h"

using namespace tarnell;
using tarnell::fuzz::Check;
using tarnell::fuzz::FontImage;

namespace {

// pick: which of the console code pages the font is mapped to in this run.
void UseFont(const font::PsfRead& r, size_t pick) {
    if (!r.ok) {
        Check(!r.error.empty());
        return;
    }
    const font::PsfFont& f = r.font;
    Check(f.version == 1 || f.version == 2);
    Check(f.width > 0 && f.height > 0 && f.glyph_count > 0 && f.bytes_per_glyph == f.height * f.row_bytes());
    Check(f.glyphs.size() == static_cast<size_t>(f.glyph_count) * f.bytes_per_glyph);
    Check(f.has_table ? f.chars.size() == static_cast<size_t>(f.glyph_count) : f.chars.empty());
    // One code page per run (all of them cost more than the rest of the run together): every code
    // it maps lands on a glyph of the font (checked where no replace follows, which maps them
    // again), and the image's fonts are replaced from that page.
    const std::vector<int>& pages = font::ConsoleCodePages();
    const font::CodePageChars& page = *font::CodePageCharacters(pages[pick % pages.size()]);
    if (!font::FamilyFontProblem(f).empty()) {
        for (int g : font::GlyphsForCodePage(f, page)) Check(g >= -1 && g < f.glyph_count);
        return;
    }
    static Image img;  // 64 KiB: kept off the stack
    img = FontImage();
    const font::FamilyResult res = font::ReplaceFromConsoleFonts(img, {&f}, page);
    Check(res.font_block == fixtures::kFontBlock);
    const int slot = font::HeightSlot(f.height);
    Check(res.replaced[slot] && res.kept[slot] >= 0 && res.kept[slot] <= 256);
    int off = 0, size = 0;
    font::FontAreaFor(f.height, &off, &size);
    fuzz::Ranges may;
    may.allow(res.font_block + off, res.font_block + off + size);
    const int64_t tablesBegin = res.font_block + tarnell::kAltTable14;
    may.allow(tablesBegin, tablesBegin + 15LL * res.tables.entries14 + 1 + 17LL * res.tables.entries16);
    Check(may.onlyInside(img.buff.data(), FontImage().buff.data(), kImageBufSize));
}

// The font files inputs are laid into.
const std::vector<std::vector<uint8_t>>& Files() {
    static const std::vector<std::vector<uint8_t>> files = [] {
        using fixtures::PsfBuilder;
        PsfBuilder withSeq(2, 16);
        withSeq.sequence(0x41, {'A', 0x0301}).chars(0x80, {0x0410, 0x0411});
        return std::vector<std::vector<uint8_t>>{{},
                                                 PsfBuilder(1, 16).bytes(),
                                                 PsfBuilder(1, 8, 512).bytes(),
                                                 PsfBuilder(1, 14).noTable().bytes(),
                                                 withSeq.bytes(),
                                                 PsfBuilder(2, 8, 256).bytes(),
                                                 PsfBuilder(2, 12, 64, 12).bytes()};
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidBytes laid;
    fuzz::LayBytes(data, size, Files(), size_t{1} << 20, laid);
    const std::vector<uint8_t>& bytes = laid.bytes;
    const font::PsfRead plain = font::ReadPsf(bytes.data(), bytes.size());
    const size_t pick = laid.in.rest_size > 0 ? laid.in.rest[0] : 0;
    UseFont(plain, pick);
    // The same bytes compressed: the gzip path with well-formed compressed data.
    if (laid.in.flags & 0x80) {
        const std::vector<uint8_t> gz = fixtures::Gzip(bytes);
        const font::PsfRead packed = font::ReadPsf(gz.data(), gz.size());
        // Compressing changes nothing but the flag (bytes already gzip are refused as compressed twice).
        if (!font::IsGzip(bytes.data(), bytes.size())) {
            Check(packed.ok == plain.ok);
            if (packed.ok) Check(packed.font.gzipped && packed.font.glyphs == plain.font.glyphs && packed.font.chars == plain.font.chars);
        }
        UseFont(packed, pick);
    }
    return 0;
}
