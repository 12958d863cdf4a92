#include "ops/save.h"

#include "image/identify.h"
#include "base/safe_file.h"

namespace tarnell::ops {

std::string SaveSizeProblem(int bufsize) {
    if (bufsize >= 1 && bufsize <= kImageBufSize) return {};
    if (bufsize <= 0) return "The image length byte is 0: there is no image to save!\nNothing was written.";
    return "The image length byte gives " + std::to_string(bufsize) +
           " bytes, more than the 65536-byte buffer holds!\nNothing was written.";
}

std::string InfoBoxRefusal(const Image& img, int area, const std::vector<BoxLine>& lines) {
    const SizeCheck c = area == 1 ? CheckInfo1(img, lines) : CheckInfo2(img, lines);
    if (c.result > 0 || c.result == kCheckLineRefused) return FocusMessage(area, c);
    return {};
}

SaveResult WriteImageFile(Image& img, const std::string& path) {
    SaveResult r;
    SafeFileWriter file;
    if (!file.open(path, &r.why)) {
        r.outcome = Outcome::CannotWrite;
        return r;
    }
    CalcCheckSumm(img);
    const size_t n = img.bufsize > 0 ? static_cast<size_t>(img.bufsize) : 0;
    if (file.write(img.buff.data(), n) != static_cast<long>(n)) {
        std::string e;
        file.commit(&e);
        r.why = e;
        r.outcome = Outcome::CannotWrite;
        return r;
    }
    if (!file.commit(&r.why)) r.outcome = Outcome::CannotWrite;
    return r;
}

SaveResult SaveEditedImage(Image& img, const Edits& edits, const std::string& path) {
    auto refuse = [](std::string why) { return SaveResult{Outcome::Refused, std::move(why)}; };
    for (int area : {1, 2}) {
        const InfoEdits& box = area == 1 ? edits.info1 : edits.info2;
        if (!box.changed) continue;
        if (std::string why = InfoBoxRefusal(img, area, box.lines); !why.empty()) return refuse(why);
    }
    if (std::string why = SaveSizeProblem(img.bufsize); !why.empty()) return refuse(why);
    const WriteBackResult w = ApplyEdits(img, edits);
    if (w.status == WriteBackResult::InfoStopped) return refuse(w.info.message);
    return WriteImageFile(img, path);
}

}  // namespace tarnell::ops
