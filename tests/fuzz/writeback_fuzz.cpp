// Small patches over a valid image (or any bytes as an image; see fuzz_common.h), then the
// write-back twice: once with the decoded values unchanged and once with edits drawn from the
// rest of the input (identification words, group clocks and types, image flag, selector, lines of
// both info boxes). Each time only the places the decode
// located change, nothing outside the buffer, and a finished write-back leaves a zero byte sum
// over bufsize bytes. Box lines that pass their area's size check always fit that area.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/decode.h"
#include "image/identify.h"
#include "image/writeback.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;

namespace {

// Bytes behind the image, consumed from the front.
class Tail {
public:
    Tail(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool more() const { return i_ < n_; }
    uint8_t u8() { return i_ < n_ ? p_[i_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::string cur;
        for (; i_ < n_; ++i_) {
            if (p_[i_] == 0 || p_[i_] == '\n') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += static_cast<char>(p_[i_]);
            }
        }
        if (!cur.empty()) out.push_back(cur);
        return out;
    }

private:
    const uint8_t* p_;
    size_t n_, i_ = 0;
};

bool InsideImage(const Image& img, int64_t off, int64_t len) {
    const int64_t limit = img.bufsize < 0 ? 0 : (img.bufsize > kImageBufSize ? kImageBufSize : img.bufsize);
    return off >= 0 && len >= 0 && off + len <= limit;
}

// The places the write-back may touch in the decoded image.
fuzz::Ranges MayChange(const Image& img) {
    fuzz::Ranges may;
    auto allow = [&may](int64_t off, int64_t len) { may.allow(off, off + len); };
    const ConstByteView b = img.bytes();
    allow(0x48, 1);                                            // image flag
    allow(0x54, 4);                                            // identification words
    allow(static_cast<int64_t>(b.u16(0x18)) + 6, 2);           // device id
    allow(static_cast<int64_t>(img.bmp_GenInitTblPTR) + 0x12, 4);  // selector word
    if (img.GeForce != 3)
        for (int g = 0; g < kGroups; ++g) allow(img.bmp_MemInitTblPTR[g], 6);  // records
    if (img.COREptr != kNone) allow(img.COREptr, 32);          // core list
    if (img.MEMptr != kNone) allow(img.MEMptr, img.GeForce == 3 ? 2 : 32);  // memory list, GeForce3 word
    const int64_t off = b.u16(kFirstTextOffsetWord);
    allow(off, b.u16(kFirstTextSizeWord));                     // info area 1
    if (img.SecondTextIdx) allow(off + img.SecondTextIdx, img.SecondTextSize);  // info area 2
    if (img.bufsize > 0) allow(img.bufsize - 1, 1);            // checksum byte
    return may;
}

// The write-back runs on a copy of the decoded image kept between runs.
Image& Scratch(const Image& decoded) {
    static Image scratch;
    scratch = decoded;
    return scratch;
}

void WriteBack(const Image& decoded, const Edits& e) {
    Image& img = Scratch(decoded);
    const WriteBackResult r = ApplyEdits(img, e);
    Check(r.status != WriteBackResult::NotDecoded);
    Check(MayChange(decoded).onlyInside(img.buff.data(), decoded.buff.data(), kImageBufSize));
    if (r.status == WriteBackResult::Done && img.bufsize > 0)
        Check(fuzz::PlainByteSum(img.buff.data(), static_cast<size_t>(std::min(img.bufsize, kImageBufSize))) == 0);
    if (r.status == WriteBackResult::InfoStopped) Check(!r.info.ok && (r.info.area == 1 || r.info.area == 2));
}

// One box written alone: when its lines pass the size check and its area lies inside the image,
// the write succeeds and every byte it changes lies inside that area.
void OneArea(const Image& decoded, int area, const InfoEdits& box) {
    if (!box.editable) return;
    const ConstByteView b = decoded.bytes();
    const int64_t off = b.u16(kFirstTextOffsetWord);
    const int64_t start = area == 1 ? off : off + decoded.SecondTextIdx;
    const int64_t size = area == 1 ? b.u16(kFirstTextSizeWord) : decoded.SecondTextSize;
    const SizeCheck c = area == 1 ? CheckInfo1(decoded, box.lines) : CheckInfo2(decoded, box.lines);
    if (c.result != 0 || !InsideImage(decoded, start, size)) return;
    Check(LinesCost(box.lines) <= size);
    InfoEdits changed = box, unchanged = box;
    changed.changed = true;
    unchanged.changed = false;
    Image& img = Scratch(decoded);
    const InfoWriteResult r = area == 1 ? WriteInfo(img, changed, unchanged) : WriteInfo(img, unchanged, changed);
    Check(r.ok);
    fuzz::Ranges inside;
    inside.allow(start, start + size);
    Check(inside.onlyInside(img.buff.data(), decoded.buff.data(), kImageBufSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidImage laid;  // 64 KiB: kept off the stack
    fuzz::LayImage(data, size, laid);
    Image& img = laid.image;
    Decoded d;
    if (DecodeImage(img, d) != 0) return 0;

    // The decoded values, unchanged.
    const Edits same = EditsFromDecoded(d);
    WriteBack(img, same);

    // Edits drawn from the rest of the input.
    Tail t(laid.in.rest, laid.in.rest_size);
    Edits e = same;
    if (t.more()) {
        e.tables.id1 = t.u16();
        e.tables.id2 = t.u16();
        e.tables.device_id = t.u16();
        const uint8_t flags = t.u8();
        e.tables.image_flag = flags & 1;
        e.tables.selector = (flags >> 1) & 1;
        for (int g = 0; g < kGroups && t.more(); ++g) {
            GroupValues& v = e.tables.groups[g];
            v.core_mhz = t.u16() / 100.0;
            v.mem_mhz = t.u16() / (img.GeForce == 3 ? 50.0 : 100.0);
            v.mem_type = t.u16();
        }
    }
    const std::vector<std::string> lines = t.lines();
    e.info1.changed = e.info2.changed = true;
    e.info1.lines = ToBoxLines(lines);
    e.info2.lines = ToBoxLines(std::vector<std::string>(lines.rbegin(), lines.rend()));
    WriteBack(img, e);
    OneArea(img, 1, e.info1);
    OneArea(img, 2, e.info2);
    return 0;
}
