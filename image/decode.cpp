#include "image/decode.h"

namespace tarnell {

int DecodeImage(Image& img, Decoded& out) {
    out = Decoded{};
    out.result = IdentifyImage(img, out.ident);
    return out.result;
}

}  // namespace tarnell
