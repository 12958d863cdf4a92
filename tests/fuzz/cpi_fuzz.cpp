// Small patches over a code page file (a synthetic one, a real FreeDOS one, or none: any bytes
// as a code page file; see fuzz_common.h): the scan, the preview and the copy of every listed
// entry read only the bytes given and write only inside the image's font block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/cpi.h"
#include "font/preview.h"
#include "font/replace.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;
using tarnell::fuzz::FontImage;

namespace {

// Every glyph row lands inside the grid: x of bit 7 at 18j + 11, y = 18i + k with k < 255.
class GridBounds : public font::GlyphRowSink {
public:
    TARNELL_FUZZ_UNTRACED void row(int x, int y, uint8_t bits) override {
        Check(bits != 0 && (x - 11) % 18 == 0 && x >= 11 && x <= 18 * 15 + 11 && y >= 0 && y < 18 * 15 + 255);
    }
};

void UseEntry(const fuzz::LaidBytes& bytes, int64_t header) {
    const int count = static_cast<int>(bytes.size());
    GridBounds sink;
    const int cells = font::DrawFontPreview(bytes.data(), count, header, sink);
    Check(cells >= 0 && cells <= 256);

    static Image img;  // 64 KiB: kept off the stack
    img = FontImage();
    const font::ReplaceResult r = font::ReplaceFonts(img, bytes.data(), count, header);
    Check(r.font_block == fixtures::kFontBlock);
    fuzz::Ranges may;
    bool anyCopied = false;
    for (const font::CopyRound& round : r.rounds) {
        Check(!round.cut_off || round.bytes == 0);
        if (round.bytes == 0) continue;
        anyCopied = true;
        int off = 0, size = 0;
        Check(round.copied_font && font::FontAreaFor(round.font.height, &off, &size));
        // A font is copied only when all its glyphs lie inside the bytes read.
        Check(round.font.glyphs() + round.font.glyph_bytes() <= count);
        Check(round.bytes > 0 && round.dest >= r.font_block + off && round.dest + round.bytes <= r.font_block + off + size);
        may.allow(round.dest, round.dest + round.bytes);
    }
    // The alternate tables: the entries blanked, each table's ending 0 byte left as it is.
    if (r.tables.recognised) {
        const int64_t q0 = static_cast<int64_t>(r.font_block) + tarnell::kAltTable14;
        const int64_t q1 = q0 + 15LL * r.tables.entries14;
        may.allow(q0, q1);
        may.allow(q1 + 1, q1 + 1 + 17LL * r.tables.entries16);
    } else {
        Check(r.tables.entries14 == 0 && r.tables.entries16 == 0);
    }
    // A table without its end within 255 entries leaves both tables; no font copied, no change.
    if (r.tables.unended) Check(r.tables.entries14 == 0 && r.tables.entries16 == 0);
    const uint8_t* before = FontImage().buff.data();
    if (!anyCopied) Check(std::memcmp(img.buff.data(), before, kImageBufSize) == 0);
    // The copies' areas and the blanked entries may change, inside the image; nothing else.
    Check(may.onlyInside(img.buff.data(), before, kImageBufSize));
    Check(std::memcmp(img.buff.data() + img.bufsize, before + img.bufsize, kImageBufSize - img.bufsize) == 0);
}

// The code page files inputs are laid into: none, synthetic ones, and the project's EGA.CPI.
const std::vector<std::vector<uint8_t>>& Files() {
    static const std::vector<std::vector<uint8_t>> files = [] {
        std::vector<std::vector<uint8_t>> v(1);
        fixtures::CpiBuilder one;
        one.codePage(437, fixtures::CpiBuilder::Fonts({16, 14, 8}));
        v.push_back(one.bytes());
        fixtures::CpiBuilder two;
        two.codePage(850, fixtures::CpiBuilder::Fonts({8, 14, 16}), "EGA", 3).codePage(437, {}, "LCD", 5);
        v.push_back(two.bytes());
        const std::vector<uint8_t> ega = fixtures::ReadBytes(std::string(TARNELL_CPI_DIR) + "/EGA.CPI");
        if (!ega.empty()) v.push_back(ega);
        return v;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidBytes laid;
    fuzz::LayBytes(data, size, Files(), font::kCpiMaxRead, laid);
    const fuzz::LaidBytes& bytes = laid;
    const font::CpiScan s = font::ScanCpi(bytes.data(), static_cast<int>(bytes.size()));
    Check(s.check == font::CpiCheck::Accepted ? !s.entries.empty() : s.entries.empty());
    int last = -1;
    for (const font::CpiEntry& e : s.entries) {
        Check(e.device_pos >= font::kScanStart && e.device_pos > last &&
              e.device_pos < static_cast<int>(bytes.size()) - font::kCodePageFontBytes);
        if (last >= 0) Check(e.device_pos - last >= font::kCodePageFontBytes);
        last = e.device_pos;
    }
    // One listed entry per run (the first byte of the rest of the input picks it), previewed and
    // copied; then a header anywhere, not only where entries point (the next 4 bytes).
    const uint8_t* rest = laid.in.rest;
    if (!s.entries.empty()) UseEntry(bytes, s.entries[(laid.in.rest_size > 0 ? rest[0] : 0) % s.entries.size()].header);
    if (laid.in.rest_size >= 5 && !bytes.empty()) {
        uint32_t pos;
        std::memcpy(&pos, rest + 1, 4);
        UseEntry(bytes, pos % (bytes.size() + 16));
    }
    return 0;
}
