// Saving an image: the checks made before anything changes, the write-back of the edits, the
// checksum, and the file replaced safely with exactly the image's bufsize bytes.
#pragma once

#include <string>
#include <vector>

#include "image/image.h"
#include "image/info.h"
#include "image/writeback.h"
#include "ops/outcome.h"

namespace tarnell::ops {

// Why the image cannot be saved as it stands: empty when bufsize lies in 1 .. 65,536, else
// the message telling the user.
std::string SaveSizeProblem(int bufsize);

// Why an info box's lines cannot be saved into area 1 or 2 (the message the box's focus
// check shows); empty when they fit.
std::string InfoBoxRefusal(const Image& img, int area, const std::vector<BoxLine>& lines);

struct SaveResult {
    Outcome outcome = Outcome::Done;
    std::string why;  // Refused: the message; CannotWrite: "PATH: reason"
    bool done() const { return outcome == Outcome::Done; }
};

// Writes the image as the save command does: the target is prepared (a file that cannot be
// written is refused before anything changes), the checksum byte is fixed, and bufsize bytes
// replace the file. Any failure leaves the old file as it was.
SaveResult WriteImageFile(Image& img, const std::string& path);

// The whole save of edits taken without a window: the changed info boxes' checks, the image
// length, the write-back (an info area it cannot write refuses the save), then the write.
SaveResult SaveEditedImage(Image& img, const Edits& edits, const std::string& path);

}  // namespace tarnell::ops
