/*
 * Identification runs as a sequence of gates over the image bytes: the length first, then the raw
 * fields, then the device id. Only an image that passes them gets its layout, generation and
 * identification line stored. Rejection returns early, so the layout values an earlier decode put
 * in the image survive. The checksum functions work from the bufsize set here, so identification
 * has to run before them.
 */
#include "image/identify.h"

#include <algorithm>

#include "base/bytes.h"

namespace tarnell {

int GenerationOf(uint16_t id) {
    if (id >= 0x0100 && id <= 0x0103) return 1;
    if (id >= 0x0110 && id <= 0x0113) return 2;
    if (id >= 0x0150 && id <= 0x0153) return 2;
    if (id >= 0x0200 && id <= 0x0203) return 3;
    return 0;
}

const char* GenerationName(int g) {
    switch (g) {
        case 1: return "GeForce 256";
        case 2: return "GeForce2";
        case 3: return "GeForce3";
    }
    return "unknown";
}

int LayoutFlag(uint8_t major, uint8_t minor) { return (major >= 5 && minor >= 11) ? 1 : 0; }

int ImageLength(const Image& img) { return img.buff[kLengthByte] * kLengthUnit; }

int IdentifyImage(Image& img, Identification& out) {
    const ConstByteView b = img.bytes();
    out = Identification{};

    // 1. Length.
    img.bufsize = ImageLength(img);
    out.bufsize = img.bufsize;
    // A length byte of 128 gives 65,536 and passes; 129 gives 66,048 and is rejected. A length of
    // 0 also passes this test, and bufsize keeps a rejected value.
    if (img.bufsize > kImageBufSize) {
        out.reject = Reject::Length;
        return 1;
    }

    // 2. Identification, whatever the device id.
    IdentFields& f = out.fields;
    f.id1 = b.u16(kIdWord1);
    f.id2 = b.u16(kIdWord2);
    f.device_id = b.u16(DeviceIdAt(b));
    f.date.assign(reinterpret_cast<const char*>(b.data() + kDateBytesAt), kDateBytes);
    // The date is 8 raw bytes: keep them, but a 0 among them ends the text as it would on screen.
    if (auto z = f.date.find('\0'); z != std::string::npos) f.date.resize(z);
    // "%x.%02x.%02x.%02x", written out by hand into the field's own storage.
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        // Four bytes of two digits and three dots fill all 11 places; there is no terminator, so
        // the count n goes to assign.
        char v[11];
        int n = 0;
        for (int i = 3; i >= 0; --i) {
            const uint8_t x = b.u8(kVersionAt + i);
            if (i != 3) v[n++] = '.';
            if (i != 3 || x >= 0x10) v[n++] = kDigits[x >> 4];
            v[n++] = kDigits[x & 0xF];
        }
        f.version.assign(v, static_cast<size_t>(n));
    }
    out.fields_shown = true;

    // 3. Device id.
    const int gen = GenerationOf(f.device_id);
    if (gen == 0) {
        out.reject = Reject::DeviceId;
        return 1;
    }

    // 6-8. Layout, general init table, generation.
    img.ConfigBlockPTR = kConfigBlock;
    img.NewVersion = LayoutFlag(b.u8(kConfigBlock + kBlockLayoutMajor), b.u8(kConfigBlock + kBlockLayoutMinor));
    img.bmp_GenInitTblPTR = b.u16(kConfigBlock + kBlockGenInitTable);
    img.GeForce = gen;
    out.generation = gen;
    out.new_version = img.NewVersion;

    // 9. Identification line, composed in the 256-byte working text: cut at 255 characters.
    // Each string is appended straight from the image's bytes.
    std::string& line = f.ident;
    line.clear();
    const auto add = [&line, &b](const char* label, int pointerAt) {
        line.append(label);
        const int64_t at = b.u16(kConfigBlock + pointerAt);
        const size_t len = std::min<size_t>(b.strlen_at(at), 255);
        // An empty string appends from offset 0 with length 0, so its pointer value is not used to
        // form an address.
        line.append(reinterpret_cast<const char*>(b.data()) + (len ? at : 0), len);
    };
    add("OEM:", kBlockOemString);
    add(", Vendor:", kBlockVendorString);
    add(", Product:", kBlockProductString);
    add(", ", kBlockFourthString);
    if (line.size() > 255) line.resize(255);
    out.ident_shown = true;
    return 0;
}

uint8_t ByteSumOf(const uint8_t* bytes, int n) { return n > 0 ? SumBytes(bytes, static_cast<size_t>(n)) : 0; }

uint8_t ByteSum(const Image& img) { return ByteSumOf(img.buff.data(), ImageExtent(img)); }

void CalcCheckSumm(Image& img) {
    // This must precede the access to the last byte, since a bufsize of 0 would index -1.
    if (!LengthFitsBuffer(img.bufsize)) return;
    const uint8_t s = ByteSum(img);
    uint8_t& last = img.buff[img.bufsize - 1];
    // The sum already includes the old last byte, so subtracting it modulo 256 leaves zero: sum
    // 0x12 with last byte 0x05 makes the last byte 0xF3.
    last = static_cast<uint8_t>(last - s);
}

const char* RejectName(Reject r) {
    switch (r) {
        case Reject::Length: return "length";
        case Reject::DeviceId: return "device-id";
        case Reject::None: break;
    }
    return nullptr;
}

}  // namespace tarnell
