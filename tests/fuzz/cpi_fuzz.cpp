// Any bytes as a code page file: the scan, the preview and the copy of every listed
// entry read only the bytes given and write only inside the image's font block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/cpi.h"
#include "font/preview.h"
#include "font/replace.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::BaseImage;
using tarnell::fuzz::Check;

namespace {

// Every glyph row lands inside the grid: x of bit 7 at 18j + 11, y = 18i + k with k < 255.
class GridBounds : public font::GlyphRowSink {
public:
    void row(int x, int y, uint8_t bits) override {
        Check(bits != 0 && (x - 11) % 18 == 0 && x >= 11 && x <= 18 * 15 + 11 && y >= 0 && y < 18 * 15 + 255);
    }
};

void UseEntry(const std::vector<uint8_t>& bytes, int64_t header) {
    const int count = static_cast<int>(bytes.size());
    GridBounds sink;
    const int cells = font::DrawFontPreview(bytes.data(), count, header, sink);
    Check(cells >= 0 && cells <= 256);

    Image img = BaseImage();
    const font::ReplaceResult r = font::ReplaceFonts(img, bytes.data(), count, header);
    Check(r.font_block == fixtures::kFontBlock);
    std::vector<bool> may(kImageBufSize, false);
    auto allow = [&may](int64_t from, int64_t to) {
        for (int64_t i = from < 0 ? 0 : from; i < to && i < kImageBufSize; ++i) may[static_cast<size_t>(i)] = true;
    };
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
        allow(round.dest, round.dest + round.bytes);
    }
    // The alternate tables: the entries blanked, each table's ending 0 byte left as it is.
    if (r.tables.recognised) {
        const int64_t q0 = static_cast<int64_t>(r.font_block) + tarnell::kAltTable14;
        const int64_t q1 = q0 + 15LL * r.tables.entries14;
        allow(q0, q1);
        allow(q1 + 1, q1 + 1 + 17LL * r.tables.entries16);
    } else {
        Check(r.tables.entries14 == 0 && r.tables.entries16 == 0);
    }
    // A table without its end within 255 entries leaves both tables; no font copied, no change.
    if (r.tables.unended) Check(r.tables.entries14 == 0 && r.tables.entries16 == 0);
    if (!anyCopied) Check(img.buff == BaseImage().buff);
    // The copies' areas and the blanked entries may change, inside the image; nothing else.
    if (img.buff != BaseImage().buff)
        for (int i = 0; i < kImageBufSize; ++i)
            if (img.buff[i] != BaseImage().buff[i]) Check(may[static_cast<size_t>(i)] && i < img.bufsize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the bytes a read delivered, on the heap, so any read past them is caught.
    const std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, font::kCpiMaxRead));
    const font::CpiScan s = font::ScanCpi(bytes.data(), static_cast<int>(bytes.size()));
    Check(s.check == font::CpiCheck::Accepted ? !s.entries.empty() : s.entries.empty());
    int last = -1;
    for (const font::CpiEntry& e : s.entries) {
        Check(e.device_pos >= font::kScanStart && e.device_pos > last &&
              e.device_pos < static_cast<int>(bytes.size()) - font::kCodePageFontBytes);
        if (last >= 0) Check(e.device_pos - last >= font::kCodePageFontBytes);
        last = e.device_pos;
        UseEntry(bytes, e.header);
    }
    // Headers anywhere, not only where entries point.
    if (bytes.size() >= 4) {
        uint32_t pos;
        std::memcpy(&pos, bytes.data(), 4);
        UseEntry(bytes, pos % (bytes.size() + 16));
    }
    return 0;
}
