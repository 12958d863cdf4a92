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

// The info box's lines cannot be saved: they exceed the area, or a line cannot be written.
bool RefusesSave(const SizeCheck& c);

// A size check's refusal as the command line tells it: the message the box's focus check
// shows (naming codePage, the code page the text is written in) and, for a line holding a
// character the code page cannot show, its column and the character.
std::string InfoCheckRefusal(int area, const SizeCheck& c, int codePage);

// Why an info box's lines cannot be saved into area 1 or 2 (InfoCheckRefusal); empty when
// they fit.
std::string InfoBoxRefusal(const Image& img, int area, const std::vector<BoxLine>& lines, int codePage = 437);

// Why an image of generation img.GeForce cannot take deviceId: its tables are laid out for its own
// generation, so an id of another generation, or of no supported card, would make an image the
// card cannot use. Empty for an id of the image's own generation (a sibling card's) or when no
// image is decoded (GeForce 0).
std::string DeviceIdRefusal(const Image& img, uint16_t deviceId);

// The checksum byte of an image: its last byte (length byte x 512 - 1), which a save sets so
// that all bytes sum to 0.
struct ChecksumState {
    int length = 0;       // the image's length from its length byte
    int offset = -1;      // -1: no last byte (length 0, or more than the 65,536-byte buffer)
    uint8_t stored = 0;   // the byte there now
    uint8_t needed = 0;   // the byte a save writes there
    bool ok() const { return offset >= 0 && stored == needed; }
};
// The checksum of img's bytes as they are, over the length its length byte gives.
ChecksumState ChecksumOf(const Image& img);

// Where a save goes: a file, replaced safely (base/safe_file.h), or an open descriptor (standard
// output) written from where it stands, named in messages by path.
struct SaveTarget {
    std::string path;
    int fd = -1;
    SaveTarget(const std::string& file) : path(file) {}
    SaveTarget(const char* file) : path(file) {}
    SaveTarget(std::string name, int descriptor) : path(std::move(name)), fd(descriptor) {}
};

struct SaveResult {
    Outcome outcome = Outcome::Done;
    std::string why;  // Refused: the message; CannotWrite: "PATH: reason"
    bool done() const { return outcome == Outcome::Done; }
};

// Writes the image as the save command does: the target is prepared (a file that cannot be
// written is refused before anything changes), the checksum byte is fixed, and bufsize bytes
// replace the file. Any failure leaves the old file as it was.
SaveResult WriteImageFile(Image& img, const SaveTarget& target);

// The whole save of edits taken without a window: the device id's generation, the changed info
// boxes' checks, the image length, the write-back (an info area it cannot write refuses the save), then the write.
SaveResult SaveEditedImage(Image& img, const Edits& edits, const SaveTarget& target);

}  // namespace tarnell::ops
