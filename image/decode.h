// The whole decode of an image, as one pure step: identification, then the
// tables and the info strings of a supported image. Yields every value and
// state the main window shows; app/ hands them to the window.
#pragma once

#include "image/identify.h"
#include "image/image.h"
#include "image/info.h"
#include "image/tables.h"

namespace tarnell {

struct Decoded {
    int result = 1;  // 0: supported image
    Identification ident;
    // Filled only for a supported image.
    TablesDecoded tables;
    InfoDecoded info;
};

// Decodes img in place (the decode may enlarge the first info area's size word).
// A rejected image leaves the tables' locations and the info area globals as
// they were.
int DecodeImage(Image& img, Decoded& out);

}  // namespace tarnell
