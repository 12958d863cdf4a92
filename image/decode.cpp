#include "image/decode.h"

namespace tarnell {

int DecodeImage(Image& img, Decoded& out) {
    // Each step starts its part of out afresh (a new decode's values in the storage the last
    // one left, where a part has any).
    out.result = IdentifyImage(img, out.ident);
    if (out.result != 0) {
        out.tables = TablesDecoded{};
        out.info = InfoDecoded{};
        return out.result;
    }
    DecodeTables(img, out.tables);
    DecodeInfo(img, out.info);
    return out.result;
}

}  // namespace tarnell
