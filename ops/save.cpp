/*
 * Decides whether an image may be saved, then fixes its checksum and writes it. The refusal
 * functions return an empty string for no objection and otherwise the message to show.
 * SaveEditedImage runs them before ApplyEdits touches the image, and hands over to WriteImageFile
 * only when the write-back was not stopped.
 */
#include "ops/save.h"

#include "image/identify.h"
#include "base/safe_file.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarnell::ops {

std::string SaveSizeProblem(int bufsize) {
    if (LengthFitsBuffer(bufsize)) return {};
    // Splits the two ways a length can fail: a length byte of 0 ends here, while 129 x 512 =
    // 66,048 goes on to the message below.
    if (bufsize <= 0) return "The image length byte is 0: there is no image to save!\nNothing was written.";
    return "The image length byte gives " + std::to_string(bufsize) +
           " bytes, more than the 65536-byte buffer holds!\nNothing was written.";
}

bool RefusesSave(const SizeCheck& c) { return c.result > 0 || c.result == kCheckLineRefused; }

std::string InfoCheckRefusal(int area, const SizeCheck& c, int codePage) {
    std::string text = FocusMessage(area, c, codePage);
    // Columns count from 1, so 0 means none is known. Trailing newlines are dropped to keep the
    // note on the message's last line; U+2192 at column 5 adds "column 5", the character and its
    // number. A refused of 0 stands for bytes that are not UTF-8.
    if (c.problem == LineProblem::Unmappable && c.column > 0) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        text += " (column " + std::to_string(c.column) + ": " +
                (c.refused ? "\"" + Utf8Of(c.refused) + "\", U+" + HexDigits(c.refused, 4) : "bytes that are not UTF-8") +
                ")";
    }
    return text;
}

std::string InfoBoxRefusal(const Image& img, int area, const std::vector<BoxLine>& lines, int codePage) {
    const SizeCheck c = area == 1 ? CheckInfo1(img, lines) : CheckInfo2(img, lines);
    if (RefusesSave(c)) return InfoCheckRefusal(area, c, codePage);
    return {};
}

std::string DeviceIdRefusal(const Image& img, uint16_t deviceId) {
    if (img.GeForce == 0) return {};
    // GenerationOf gives 0 for an unsupported id. It cannot match below, since GeForce is nonzero
    // by now, and it selects the "no supported card" wording.
    const int generation = GenerationOf(deviceId);
    if (generation == img.GeForce) return {};
    const std::string id = "The device id 0x" + HexDigits(deviceId, 4);
    const std::string card = generation ? std::string(" is a ") + GenerationName(generation) + "'s"
                                        : std::string(" is of no supported card");
    return id + card + ", and this is a " + GenerationName(img.GeForce) + " image: its tables are a " +
           GenerationName(img.GeForce) + "'s!\nNothing was written.";
}

ChecksumState ChecksumOf(const Image& img) {
    ChecksumState c;
    c.length = ImageLength(img);
    // Returning here leaves offset at -1, so ok() is false and no byte outside the buffer is read.
    if (!SaveSizeProblem(c.length).empty()) return c;
    c.offset = c.length - 1;
    c.stored = img.buff[static_cast<size_t>(c.offset)];
    // The sum includes the stored byte, so subtracting it from stored leaves the negative of the
    // others, modulo 256. With stored 0x10 and a sum of 0x13, needed is 0xFD: the others' 0x03
    // plus 0xFD is 0x100, low byte 0.
    c.needed = static_cast<uint8_t>(c.stored - ByteSumOf(img.buff.data(), ImageExtent(c.length)));
    return c;
}

SaveResult WriteImageFile(Image& img, const SaveTarget& target) {
    SaveResult r;
    if (target.fd >= 0) {
        CalcCheckSumm(img);
        // A negative bufsize cast to size_t would become a huge count, so it is taken as 0.
        const size_t n = img.bufsize > 0 ? static_cast<size_t>(img.bufsize) : 0;
        if (!WriteFully(target.fd, img.buff.data(), n, target.path, &r.why)) r.outcome = Outcome::CannotWrite;
        return r;
    }
    const std::string& path = target.path;
    SafeFileWriter file;
    // Opened before CalcCheckSumm, so a target that cannot be opened leaves the image's checksum
    // byte alone too.
    if (!file.open(path, &r.why)) {
        r.outcome = Outcome::CannotWrite;
        return r;
    }
    CalcCheckSumm(img);
    const size_t n = static_cast<size_t>(ImageExtent(img));
    if (file.write(img.buff.data(), n) != static_cast<long>(n)) {
        std::string e;
        // Called for the reason it puts in e; the save counts as failed whatever it returns.
        file.commit(&e);
        r.why = e;
        r.outcome = Outcome::CannotWrite;
        return r;
    }
    if (!file.commit(&r.why)) r.outcome = Outcome::CannotWrite;
    return r;
}

SaveResult SaveEditedImage(Image& img, const Edits& edits, const SaveTarget& target) {
    auto refuse = [](std::string why) { return SaveResult{Outcome::Refused, std::move(why)}; };
    if (std::string why = DeviceIdRefusal(img, edits.tables.device_id); !why.empty()) return refuse(why);
    for (int area : {1, 2}) {
        const InfoEdits& box = area == 1 ? edits.info1 : edits.info2;
        // An untouched box is not checked, so text already in the image cannot block the saving of
        // other edits.
        if (!box.changed) continue;
        if (std::string why = InfoBoxRefusal(img, area, box.lines, box.code_page); !why.empty()) return refuse(why);
    }
    if (std::string why = SaveSizeProblem(img.bufsize); !why.empty()) return refuse(why);
    const WriteBackResult w = ApplyEdits(img, edits);
    // A stopped write-back returns before the target is opened, so the old file stays.
    if (w.status == WriteBackResult::InfoStopped) return refuse(w.info.message);
    return WriteImageFile(img, target);
}

}  // namespace tarnell::ops
