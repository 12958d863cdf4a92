#include "image/decode.h"

namespace tarnell {

int DecodeImage(Image& img, Decoded& out) {
    out = Decoded{};
    out.result = IdentifyImage(img, out.ident);
    if (out.result != 0) return out.result;
    DecodeTables(img, out.tables);
    DecodeInfo(img, out.info);
    return out.result;
}

}  // namespace tarnell
