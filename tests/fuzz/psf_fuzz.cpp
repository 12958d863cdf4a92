// Any bytes as a console font file, plain or through the gzip path: the reader reads
// only the bytes given and refuses with a reason or gives a font its fields describe;
// the mapping to every code page and the replacement of an image's fonts write only
// inside the font areas of that height and the alternate tables.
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
using tarnell::fuzz::BaseImage;
using tarnell::fuzz::Check;

namespace {

void UseFont(const font::PsfRead& r) {
    if (!r.ok) {
        Check(!r.error.empty());
        return;
    }
    const font::PsfFont& f = r.font;
    Check(f.version == 1 || f.version == 2);
    Check(f.width > 0 && f.height > 0 && f.glyph_count > 0 && f.bytes_per_glyph == f.height * f.row_bytes());
    Check(f.glyphs.size() == static_cast<size_t>(f.glyph_count) * f.bytes_per_glyph);
    Check(f.has_table ? f.chars.size() == static_cast<size_t>(f.glyph_count) : f.chars.empty());
    for (const font::CodePageCoverage& c : font::CoverageByCodePage(f)) Check(c.covered > 0 && c.covered <= 256);
    if (!font::FamilyFontProblem(f).empty()) return;
    Image img = BaseImage();
    const font::FamilyResult res = font::ReplaceFromConsoleFonts(img, {&f}, *font::CodePageCharacters(437));
    Check(res.font_block == fixtures::kFontBlock);
    const int slot = font::HeightSlot(f.height);
    Check(res.replaced[slot] && res.kept[slot] >= 0 && res.kept[slot] <= 256);
    int off = 0, size = 0;
    font::FontAreaFor(f.height, &off, &size);
    const int64_t areaBegin = res.font_block + off, areaEnd = areaBegin + size;
    const int64_t tablesBegin = res.font_block + tarnell::kAltTable14;
    const int64_t tablesEnd = tablesBegin + 15LL * res.tables.entries14 + 1 + 17LL * res.tables.entries16;
    for (int i = 0; i < kImageBufSize; ++i)
        if (img.buff[i] != BaseImage().buff[i]) Check((i >= areaBegin && i < areaEnd) || (i >= tablesBegin && i < tablesEnd));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // Exactly the bytes given, on the heap, so any read past them is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    UseFont(font::ReadPsf(bytes.data(), bytes.size()));
    // The same bytes compressed: the gzip path with well-formed compressed data.
    if (size > 0 && (data[0] & 1)) {
        const std::vector<uint8_t> gz = fixtures::Gzip(bytes);
        const font::PsfRead plain = font::ReadPsf(bytes.data(), bytes.size());
        const font::PsfRead packed = font::ReadPsf(gz.data(), gz.size());
        // Compressing changes nothing but the flag (bytes already gzip are refused as compressed twice).
        if (!font::IsGzip(bytes.data(), bytes.size())) {
            Check(packed.ok == plain.ok);
            if (packed.ok) Check(packed.font.gzipped && packed.font.glyphs == plain.font.glyphs && packed.font.chars == plain.font.chars);
        }
        UseFont(packed);
    }
    return 0;
}
