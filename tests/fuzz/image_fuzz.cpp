// Small patches over a valid image (or any bytes as an image, over the blank buffer; see
// fuzz_common.h): the decode stays inside the buffer and changes only what it may, decoding
// its result again changes nothing and yields the same, and the checksum fix always leaves a
// zero sum.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/identify.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell;
using tarnell::fuzz::Check;

namespace {

constexpr int64_t kArea1SizeWord = 0x92;  // the only bytes the decode may write (area 1's size)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::LaidImage laid;  // 64 KiB: kept off the stack
    static Image before;
    fuzz::LayImage(data, size, laid);
    Image& img = laid.image;
    before.buff = img.buff;
    Decoded d;
    const int r = DecodeImage(img, d);
    Check(r == 0 || r == 1);
    if (r == 1) Check(img.GeForce == 0);  // a fresh state stays undecoded on rejection
    Check(d.ident.fields.ident.size() <= 255);
    fuzz::Ranges sizeWord;
    sizeWord.allow(kArea1SizeWord, kArea1SizeWord + 2);
    Check(sizeWord.onlyInside(img.buff.data(), before.buff.data(), kImageBufSize));

    // The decode is settled: decoding its result again changes no byte and yields the same.
    // (before now differs from the image only in the size word, which it takes over.)
    std::memcpy(before.buff.data() + kArea1SizeWord, img.buff.data() + kArea1SizeWord, 2);
    const Image& first = before;
    before.SecondTextIdx = img.SecondTextIdx;
    before.SecondTextSize = img.SecondTextSize;
    before.COREptr = img.COREptr;
    before.MEMptr = img.MEMptr;
    before.bmp_MemInitTblPTR = img.bmp_MemInitTblPTR;
    Decoded d2;
    Check(DecodeImage(img, d2) == r && std::memcmp(img.buff.data(), before.buff.data(), kImageBufSize) == 0);
    if (r == 0)
        Check(d2.info.lines1 == d.info.lines1 && d2.info.lines2 == d.info.lines2 &&
              d2.info.first_size == d.info.first_size && img.SecondTextIdx == first.SecondTextIdx &&
              img.SecondTextSize == first.SecondTextSize && img.COREptr == first.COREptr &&
              img.MEMptr == first.MEMptr && img.bmp_MemInitTblPTR == first.bmp_MemInitTblPTR &&
              d2.info.editable1 == d.info.editable1 && d2.info.editable2 == d.info.editable2 &&
              d2.tables.lists_found == d.tables.lists_found);
    CalcCheckSumm(img);
    if (img.bufsize > 0 && img.bufsize <= kImageBufSize)
        Check(fuzz::PlainByteSum(img.buff.data(), static_cast<size_t>(img.bufsize)) == 0);
    return 0;
}
