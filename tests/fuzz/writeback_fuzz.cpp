// Any bytes as an image, then the write-back twice: once with the decoded values unchanged and
// once with edits drawn from the bytes behind the image's bufsize bytes (identification words, group clocks and
// types, image flag, selector, lines of both info boxes). Each time only the places the decode
// located change, nothing outside the buffer, and a finished write-back leaves a zero byte sum
// over bufsize bytes. Box lines that pass their area's size check always fit that area.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/decode.h"
#include "image/identify.h"
#include "image/writeback.h"
#include "tests/fixtures/check.h"

using namespace tarnell;

namespace {

using tarnell::fixtures::Check;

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

// Marks the places the write-back may touch in the decoded image.
std::vector<bool> MayChange(const Image& img) {
    std::vector<bool> may(img.buff.size(), false);
    auto allow = [&may](int64_t off, int64_t len) {
        for (int64_t i = off; i < off + len; ++i)
            if (i >= 0 && i < static_cast<int64_t>(may.size())) may[static_cast<size_t>(i)] = true;
    };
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

void WriteBack(const Image& decoded, const Edits& e) {
    Image img = decoded;
    const WriteBackResult r = ApplyEdits(img, e);
    Check(r.status != WriteBackResult::NotDecoded);
    if (img.buff != decoded.buff) {
        const std::vector<bool> may = MayChange(decoded);
        for (size_t i = 0; i < img.buff.size(); ++i)
            if (img.buff[i] != decoded.buff[i]) Check(may[i]);
    }
    if (r.status == WriteBackResult::Done && img.bufsize > 0) Check(ByteSum(img) == 0);
    if (r.status == WriteBackResult::InfoStopped) Check(!r.info.ok && (r.info.area == 1 || r.info.area == 2));
}

// One box written alone: when its lines pass the size check and its area lies inside the image,
// the write succeeds and every byte it changes lies inside that area.
void OneArea(const Image& decoded, int area, const InfoEdits& box) {
    if (!box.editable) return;
    Image img = decoded;
    const ConstByteView b = img.bytes();
    const int64_t off = b.u16(kFirstTextOffsetWord);
    const int64_t start = area == 1 ? off : off + img.SecondTextIdx;
    const int64_t size = area == 1 ? b.u16(kFirstTextSizeWord) : img.SecondTextSize;
    const SizeCheck c = area == 1 ? CheckInfo1(img, box.lines) : CheckInfo2(img, box.lines);
    if (c.result != 0 || !InsideImage(img, start, size)) return;
    Check(LinesCost(box.lines) <= size);
    InfoEdits changed = box, unchanged = box;
    changed.changed = true;
    unchanged.changed = false;
    const InfoWriteResult r = area == 1 ? WriteInfo(img, changed, unchanged) : WriteInfo(img, unchanged, changed);
    Check(r.ok);
    if (img.buff != decoded.buff)
        for (int64_t i = 0; i < kImageBufSize; ++i)
            if (img.buff[static_cast<size_t>(i)] != decoded.buff[static_cast<size_t>(i)]) Check(i >= start && i < start + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image img;
    const size_t n = size < img.buff.size() ? size : img.buff.size();
    std::memcpy(img.buff.data(), data, n);
    Decoded d;
    if (DecodeImage(img, d) != 0) return 0;

    // The decoded values, unchanged.
    const Edits same = EditsFromDecoded(d);
    WriteBack(img, same);

    // Edits drawn from the bytes behind the image's bufsize bytes.
    const size_t behind = img.bufsize > 0 && static_cast<size_t>(img.bufsize) < size ? static_cast<size_t>(img.bufsize) : size;
    Tail t(data + behind, size - behind);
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
            v.mem_mhz = t.u16() / (d.result == 0 && img.GeForce == 3 ? 50.0 : 100.0);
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
