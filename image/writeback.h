// The write-back sequence: the window's edits, as plain values, applied to the
// image in a fixed order, ending with the checksum fix.
#pragma once

#include <string>

#include "image/decode.h"
#include "image/info.h"
#include "image/tables.h"

namespace tarnell {

struct Edits {
    TableEdits tables;
    InfoEdits info1, info2;
};

// The edits a window holds right after the decode of img: every value the decode
// gave, 0 where it gave none, both boxes unchanged.
Edits EditsFromDecoded(const Decoded& d);

struct WriteBackResult {
    enum Status { Done, NotDecoded, InfoStopped } status = Done;
    InfoWriteResult info;  // for InfoStopped: which area, why, and the message to show
};

// Applies the edits: identification words, group tables, image flag, selector,
// info area 1, info area 2, checksum. With GeForce 0 nothing is touched. An info
// area that cannot be written ends the sequence there, before the checksum fix.
WriteBackResult ApplyEdits(Image& img, const Edits& e);

}  // namespace tarnell
