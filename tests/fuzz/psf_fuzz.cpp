// Small patches over a console font file (PSF1 or PSF2, with and without a Unicode table, or
// none: any bytes as a console font file; see fuzz_common.h), plain or through the gzip path
// (the high bit of the input's second byte): the reader reads only the bytes given and refuses
// with a reason or gives a font its fields describe; the same bytes compressed read as the same
// font field by field; the mapping to a console code page (one per run, picked by the input)
// and the replacement of an image's fonts write only inside the font areas of that height and
// the alternate tables.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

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

// The bytes as one gzip member, from one deflate stream kept between runs: setting a stream up
// costs more than the rest of a run. The fastest level: what is read is the same either way.
const std::vector<uint8_t>& Gzipped(const fuzz::LaidBytes& data) {
    static z_stream z = [] {
        z_stream s{};
        Check(deflateInit2(&s, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK, "no deflate stream");
        return s;
    }();
    static std::vector<uint8_t> out;
    Check(deflateReset(&z) == Z_OK);
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    Check(deflate(&z, Z_FINISH) == Z_STREAM_END, "the font does not compress in one go");
    out.resize(z.total_out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidBytes laid;
    // Patches reach up to 8 KiB behind a font: room for twice the glyphs of any of the fonts.
    fuzz::LayBytes(data, size, Files(), size_t{1} << 20, laid, 8192);
    const fuzz::LaidBytes& bytes = laid;
    const font::PsfRead plain = font::ReadPsf(bytes.data(), bytes.size());
    const size_t pick = laid.in.rest_size > 0 ? laid.in.rest[0] : 0;
    UseFont(plain, pick);
    // The same bytes compressed: the gzip path with well-formed compressed data.
    if (laid.in.flags & 0x80) {
        const std::vector<uint8_t>& gz = Gzipped(bytes);
        const font::PsfRead packed = font::ReadPsf(gz.data(), gz.size());
        // Compressing changes nothing but the flag (bytes already gzip are refused as compressed twice).
        if (!font::IsGzip(bytes.data(), bytes.size())) {
            Check(packed.ok == plain.ok);
            if (!packed.ok) {
                Check(!packed.error.empty());
                return 0;
            }
            const font::PsfFont& p = packed.font;
            const font::PsfFont& q = plain.font;
            Check(p.gzipped && p.version == q.version && p.width == q.width && p.height == q.height &&
                  p.glyph_count == q.glyph_count && p.bytes_per_glyph == q.bytes_per_glyph &&
                  p.has_table == q.has_table && p.sequences == q.sequences && p.glyphs == q.glyphs && p.chars == q.chars);
            // The same font as the plain read: its mapping and replacement were checked above.
            return 0;
        }
        UseFont(packed, pick);
    }
    return 0;
}
