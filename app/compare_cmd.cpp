// "Compare with file…": what differs between the image being edited, with its
// unsaved edits, and an image file.
#include <cstring>
#include <memory>
#include <string>

#include "app/callbacks.h"
#include "app/edit_marks.h"
#include "app/field_ranges.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/recent_folder.h"
#include "app/window_title.h"
#include "base/paths.h"
#include "app/rte/rte.h"
#include "ops/compare.h"
#include "image/identify.h"
#include "image/writeback.h"

namespace tarnell::app {

namespace {

// The image as a save would write it now: the window's edits go in through the
// save command's write-back, and the checksum is fixed.
CompareSource EditedImage(std::string* note) {
    auto copy = std::make_unique<Image>(image);
    if (LastDecodeResult == 0 && GeForce != 0) {
        const WriteBackResult r = ApplyEdits(*copy, ReadWindowEdits());
        if (r.status == WriteBackResult::InfoStopped)
            *note = "Info area " + std::to_string(r.info.area) +
                    " cannot take the box's text as it stands; the comparison holds the area as the image has it.";
    }
    CalcCheckSumm(*copy);
    CompareSource s;
    s.name = EditsPending() ? "the image being edited, with its unsaved edits" : "the image being edited";
    // The bytes a save would write; where the length byte gives no length a save can take (0,
    // or more than the buffer), the whole buffer as the image was loaded, as the other side
    // is the whole file: the comparison then decodes the image as the window did.
    const int n = LengthFitsBuffer(bufsize) ? bufsize : kImageBufSize;
    s.bytes.assign(copy->buff.begin(), copy->buff.begin() + n);
    s.file_size = n;
    return s;
}

}  // namespace

TARNELL_CALLBACK(CompareWithFile) {
    if (event != EVENT_COMMIT) return 0;
    // The comparison shows what a save would write; a value no save can write shows nothing true.
    if (LastDecodeResult == 0 && GeForce != 0 &&
        RefuseOutOfRange(SavedFields(), "Nothing was compared: mend the field first."))
        return 0;
    char path[sizeof filename];
    std::memcpy(path, filename, sizeof path);
    // The dialog starts in the folder of the image being edited; for the card's image (or a
    // card's ROM) where the open dialog starts.
    const std::string own = ImageFilePath();
    const std::string start = own.empty() ? LastImageFolder() : FolderOf(own);
    if (FileSelectPopup(start.c_str(), "*.rom", "*.rom;*.bin", "Compare with file", VAL_LOAD_BUTTON, 0, 0, 1, 0,
                        path, sizeof path) != VAL_EXISTING_FILE_SELECTED)
        return 0;
    CompareSource other;
    std::string why;
    if (!ReadCompareSource(path, &other, &why)) {
        MessagePopup("ERROR", ("The file cannot be read: " + why).c_str());
        return 0;
    }
    std::string note;
    const CompareSource edited = EditedImage(&note);
    std::string text = ComparisonText(CompareImages(edited, other));
    if (!note.empty()) text += note + "\n";
    TextPopup("Compare with file", text);
    return 0;
}

}  // namespace tarnell::app
