// Image layout and identification: support, generation, layout flag,
// identification fields, checksum.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"

namespace tarnell {

enum class Reject { None, Length, DeviceId };

// What the identification shows in the main window (fields 4, 5, 6, 7, 8 and 0x45).
struct IdentFields {
    uint16_t id1 = 0;        // word 0x54 (field 6)
    uint16_t id2 = 0;        // word 0x56 (field 7)
    uint16_t device_id = 0;  // word at (word 0x18) + 6 (field 8)
    std::string date;        // 8 bytes at 0x38 (field 5)
    std::string version;     // "%x.%02x.%02x.%02x" (field 4)
    std::string ident;       // "OEM:%s, Vendor:%s, Product:%s, %s" (field 0x45), at most 255 bytes
};

struct Identification {
    Reject reject = Reject::None;
    bool fields_shown = false;  // false only for a length rejection: nothing is shown
    bool ident_shown = false;   // the identification line is composed only for accepted ids
    IdentFields fields;
    int bufsize = 0;
    int generation = 0;         // 0 when rejected
    int new_version = 0;
};

// Generation for a device id: 1, 2, 3, or 0 when the id is not supported.
int GenerationOf(uint16_t device_id);

// "GeForce 256", "GeForce2", "GeForce3" for a generation, "unknown" for any other.
const char* GenerationName(int generation);

// Layout flag from the configuration block's bytes +5 and +6.
int LayoutFlag(uint8_t major, uint8_t minor);

// The image's length as its byte 2 gives it: byte 2 x 512 bytes. The first step of the
// identification; the length a checksum and a save cover.
int ImageLength(const Image& img);

// The identification steps of the decode. Sets img.bufsize always; on
// acceptance also GeForce, NewVersion, ConfigBlockPTR and bmp_GenInitTblPTR.
// Returns 0 for a supported image, 1 otherwise. Changes no byte of buff.
int IdentifyImage(Image& img, Identification& out);

// Makes the 8-bit sum of bytes 0 .. bufsize-1 zero by adjusting the last one.
// Does nothing when bufsize is 0 or above the buffer.
void CalcCheckSumm(Image& img);

// 8-bit sum of bytes 0 .. bufsize-1 (bounded by the buffer).
uint8_t ByteSum(const Image& img);
// 8-bit sum of the n bytes at bytes (none for n <= 0).
uint8_t ByteSumOf(const uint8_t* bytes, int n);

const char* RejectName(Reject r);  // "signature", "length", "device-id" style names; nullptr for None

}  // namespace tarnell
