// Any bytes as an image, any lines in its info boxes: the write-back writes only
// the places the decode located, never outside the buffer, and a finished
// sequence leaves a zero byte sum.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/decode.h"
#include "image/identify.h"
#include "image/writeback.h"

using namespace tarnell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image img;
    const size_t n = size < img.buff.size() ? size : img.buff.size();
    std::memcpy(img.buff.data(), data, n);
    Decoded d;
    if (DecodeImage(img, d) != 0) return 0;
    const auto before = img.buff;

    // Edits: the decoded values, with box lines cut from the bytes behind the image.
    Edits e = EditsFromDecoded(d);
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = n; i < size; ++i) {
        if (data[i] == 0 || data[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    e.info1.changed = e.info2.changed = true;
    e.info1.lines = ToBoxLines(lines);
    e.info2.lines = ToBoxLines(std::vector<std::string>(lines.rbegin(), lines.rend()));
    for (int g = 0; g < kGroups; ++g) e.tables.groups[g].core_mhz += g;

    // An area may cover the configuration block itself: take its place before the write.
    const int64_t off = img.bytes().u16(kFirstTextOffsetWord);
    const int64_t size1 = img.bytes().u16(kFirstTextSizeWord);
    const int64_t pci = img.bytes().u16(0x18);
    const WriteBackResult r = ApplyEdits(img, e);

    std::vector<bool> may(img.buff.size(), false);
    auto allow = [&may](int64_t off, int64_t len) {
        for (int64_t i = off; i < off + len; ++i)
            if (i >= 0 && i < static_cast<int64_t>(may.size())) may[static_cast<size_t>(i)] = true;
    };
    allow(0x48, 1);
    allow(0x54, 4);
    allow(pci + 6, 2);
    allow(static_cast<int64_t>(img.bmp_GenInitTblPTR) + 0x12, 4);
    if (img.GeForce != 3)
        for (int g = 0; g < kGroups; ++g) allow(img.bmp_MemInitTblPTR[g], 6);
    if (img.COREptr != kNone) allow(img.COREptr, 32);
    if (img.MEMptr != kNone) allow(img.MEMptr, img.GeForce == 3 ? 2 : 32);
    allow(off, size1);
    if (img.SecondTextIdx) allow(off + img.SecondTextIdx, img.SecondTextSize);
    if (img.bufsize > 0) allow(img.bufsize - 1, 1);
    for (size_t i = 0; i < img.buff.size(); ++i)
        if (img.buff[i] != before[i] && !may[i]) std::abort();

    if (r.status == WriteBackResult::Done && img.bufsize > 0 && ByteSum(img) != 0) std::abort();
    return 0;
}
