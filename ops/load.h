// Loading an image into the buffer, from wherever it comes, and deciding whether it is a
// supported one: the 0xFF fill, the bytes (at most the 65,536 of the buffer), the 55 AA
// signature where the source has one to check, and the decode.
//
// Sources:
//   a file         the signature is checked before the decode;
//   a PCI ROM      the bytes of a card's ROM file, checked as a file is;
//   card memory    the video BIOS area at 0xC0000, not checked for the signature: the decode
//                  alone decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/decode.h"
#include "image/image.h"
#include "ops/outcome.h"

namespace tarnell::ops {

constexpr uint8_t kLoadFill = 0xFF;

enum class ImageSource { File, PciRom, CardMemory };

// What a load did and why it stopped where it stopped.
struct ImageLoad {
    ImageSource source = ImageSource::File;
    bool opened = false;          // a file: it could be opened (its read may still have failed)
    bool read = false;            // the bytes are in the buffer
    std::string read_error;       // why not (a file: "PATH: reason")
    long long file_size = 0;      // a file: its whole length (may exceed what was read)
    size_t bytes_read = 0;        // bytes placed in the buffer
    bool signature_checked = false;
    bool signature = false;       // the first word is 0xAA55 (when checked)
    bool decoded_run = false;     // the decode ran (it does not after a failed read or signature)
    Decoded decoded;              // the decode's result (default when it did not run)
    std::vector<uint8_t> as_read; // card memory: the area as read, before the decode touched it

    bool supported() const { return decoded_run && decoded.result == 0; }
    // "signature", "length", "device-id"; empty when supported or the bytes were not read.
    std::string reason() const;
    // The reason in words: "the file does not begin with the bytes 55 AA", ...
    std::string reasonText() const;
    Outcome outcome() const {
        return !read ? Outcome::CannotRead : supported() ? Outcome::Done : Outcome::Refused;
    }
};

// The reason name in words (see ImageLoad::reasonText); deviceId names the id for "device-id".
std::string RejectionText(const std::string& reason, uint16_t deviceId);
// "not a supported GeForce 256, GeForce2 or GeForce3 image"
extern const char* const kNotSupportedImage;

// Fills the whole buffer with 0xFF, then copies the first min(count, 65,536) bytes.
// Nothing else of img changes (a rejected image leaves what the last decode set).
void PlaceImageBytes(Image& img, const uint8_t* data, size_t count);
// The first word is 0xAA55.
bool HasRomSignature(const Image& img);

// Reads the file into the buffer (fill, bytes) without deciding anything about them.
ImageLoad ReadImageFile(const std::string& path, Image& img);
// Reads, checks and decodes an image file.
ImageLoad LoadImageFile(const std::string& path, Image& img);
// Places bytes that came from somewhere else (a PCI ROM file), checks and decodes them.
ImageLoad LoadImageBytes(const std::vector<uint8_t>& bytes, ImageSource source, Image& img);
ImageLoad LoadImageBytes(const uint8_t* bytes, size_t count, ImageSource source, Image& img);
// The same, decoding into the storage of an earlier decode (its lines and lists serve again);
// the result is as a fresh load's, whatever storage held.
ImageLoad LoadImageBytes(const uint8_t* bytes, size_t count, ImageSource source, Image& img, Decoded&& storage);

// The card's video BIOS area at 0xC0000 through the installed physical-memory backend.
enum class OnReadFailure {
    KeepImage,     // the image in the buffer stays as it was (and is not decoded)
    DecodeAsRead,  // the buffer holds what the failed read left (all 0xFF) and is decoded
};
ImageLoad LoadCardImage(Image& img, OnReadFailure onFailure);

}  // namespace tarnell::ops
