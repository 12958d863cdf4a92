#include "ops/load.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "hw/physmem.h"
#include "image/identify.h"
#include "base/safe_file.h"
#include "base/text.h"

namespace tarnell::ops {

const char* const kNotSupportedImage = "not a supported GeForce 256, GeForce2 or GeForce3 image";

namespace {

std::string Hex4(unsigned v) { return Hex(v & 0xFFFF, 4); }

// The signature check (where the source has one) and the decode of the bytes in the buffer.
void CheckAndDecode(ImageLoad& r, Image& img) {
    r.signature_checked = r.source != ImageSource::CardMemory;
    r.signature = HasRomSignature(img);
    if (r.signature_checked && !r.signature) return;
    r.decoded_run = true;
    DecodeImage(img, r.decoded);
}

}  // namespace

std::string RejectionText(const std::string& reason, uint16_t deviceId) {
    if (reason == "signature") return "the file does not begin with the bytes 55 AA";
    if (reason == "length") return "its length byte gives more than 65,536 bytes";
    return "device id " + Hex4(deviceId) + " is not a GeForce 256, GeForce2 or GeForce3";
}

std::string ImageLoad::reason() const {
    if (!read || supported()) return {};
    if (signature_checked && !signature) return "signature";
    const char* name = RejectName(decoded.ident.reject);
    return name ? name : "";
}

std::string ImageLoad::reasonText() const {
    const std::string r = reason();
    return r.empty() ? std::string() : RejectionText(r, decoded.ident.fields.device_id);
}

void PlaceImageBytes(Image& img, const uint8_t* data, size_t count) {
    const size_t n = std::min(count, img.buff.size());
    if (n > 0) std::memcpy(img.buff.data(), data, n);
    std::fill(img.buff.begin() + static_cast<long>(n), img.buff.end(), kLoadFill);
}

bool HasRomSignature(const Image& img) { return img.bytes().u16(kRomSignatureWord) == kRomSignature; }

ImageLoad ReadImageFile(const std::string& path, Image& img) {
    ImageLoad r;
    r.source = ImageSource::File;
    long long size = -1;  // set once the file is open
    size_t got = 0;
    // Straight into the buffer, filled once the file is open: the bytes past the file's keep the fill.
    r.read = ReadFileInto(path, img.buff.data(), img.buff.size(), &got, &r.read_error, &size, kLoadFill);
    r.opened = r.read || size >= 0;
    r.file_size = std::max(size, 0LL);
    // A file that opened but could not be read leaves the buffer filled, as a read into it would;
    // one that did not open leaves the buffer as it was.
    if (r.opened && !r.read) img.buff.fill(kLoadFill);
    r.bytes_read = r.read ? got : 0;
    return r;
}

ImageLoad LoadImageFile(const std::string& path, Image& img) {
    ImageLoad r = ReadImageFile(path, img);
    if (r.read) CheckAndDecode(r, img);
    return r;
}

ImageLoad LoadImageBytes(const std::vector<uint8_t>& bytes, ImageSource source, Image& img) {
    return LoadImageBytes(bytes.data(), bytes.size(), source, img);
}

ImageLoad LoadImageBytes(const uint8_t* bytes, size_t count, ImageSource source, Image& img) {
    return LoadImageBytes(bytes, count, source, img, Decoded{});
}

ImageLoad LoadImageBytes(const uint8_t* bytes, size_t count, ImageSource source, Image& img, Decoded&& storage) {
    ImageLoad r;
    r.source = source;
    r.opened = r.read = true;
    r.file_size = static_cast<long long>(count);
    r.bytes_read = std::min(count, img.buff.size());
    r.decoded = std::move(storage);
    PlaceImageBytes(img, bytes, count);
    CheckAndDecode(r, img);
    // Bytes that are not decoded (no signature) leave the decode as a new load has it, not as the
    // storage's last decode left it.
    if (!r.decoded_run) r.decoded = Decoded{};
    return r;
}

ImageLoad LoadCardImage(Image& img, OnReadFailure onFailure) {
    ImageLoad r;
    r.source = ImageSource::CardMemory;
    // Read beside the image: a failed read may leave the image as it was.
    auto area = std::make_unique<std::array<uint8_t, kImageBufSize>>();
    r.read = hw::ReadFromPhysicalMemory(hw::kVideoBiosAddress, area->data(), area->size()) == 0;
    r.opened = r.read;
    if (!r.read) {
        r.read_error = hw::CurrentPhysMem() ? hw::CurrentPhysMem()->lastError() : std::string();
        if (onFailure == OnReadFailure::KeepImage) return r;
    }
    PlaceImageBytes(img, area->data(), area->size());
    r.bytes_read = r.read ? area->size() : 0;
    r.file_size = static_cast<long long>(area->size());
    if (r.read) r.as_read.assign(area->begin(), area->end());
    r.decoded_run = true;
    r.signature = HasRomSignature(img);
    DecodeImage(img, r.decoded);
    return r;
}

}  // namespace tarnell::ops
