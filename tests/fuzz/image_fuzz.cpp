// Any bytes as an image: the decode stays inside the buffer and changes only what
// it may, and the checksum fix always leaves a zero sum.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/identify.h"
#include "tests/fixtures/check.h"

using namespace tarnell;

using tarnell::fixtures::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image img;
    std::memcpy(img.buff.data(), data, size < img.buff.size() ? size : img.buff.size());
    const auto before = img.buff;
    Decoded d;
    const int r = DecodeImage(img, d);
    if (r != 0 && r != 1) std::abort();
    if (r == 1 && img.GeForce != 0) std::abort();  // a fresh state stays undecoded on rejection
    if (d.ident.fields.ident.size() > 255) std::abort();
    if (img.buff != before)
        for (size_t i = 0; i < img.buff.size(); ++i)
            if (img.buff[i] != before[i] && !(i == 0x92 || i == 0x93)) std::abort();  // only the area 1 size word
    // The decode is settled: decoding its result again changes nothing and yields the same.
    Image again = img;
    Decoded d2;
    Check(DecodeImage(again, d2) == r && again.buff == img.buff);
    if (r == 0)
        Check(d2.info.lines1 == d.info.lines1 && d2.info.lines2 == d.info.lines2 &&
              d2.info.first_size == d.info.first_size && again.SecondTextIdx == img.SecondTextIdx &&
              again.SecondTextSize == img.SecondTextSize && again.COREptr == img.COREptr &&
              again.MEMptr == img.MEMptr && again.bmp_MemInitTblPTR == img.bmp_MemInitTblPTR &&
              d2.info.editable1 == d.info.editable1 && d2.info.editable2 == d.info.editable2);
    CalcCheckSumm(img);
    if (img.bufsize > 0 && img.bufsize <= kImageBufSize && ByteSum(img) != 0) std::abort();
    return 0;
}
