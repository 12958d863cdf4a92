#include "font/cpi.h"

#include <cstring>

#include "base/bytes.h"

namespace tarnell::font {

bool HasCpiSignature(const uint8_t* bytes, int count) {
    return bytes != nullptr && count >= static_cast<int>(sizeof kCpiSignature) && std::memcmp(bytes, kCpiSignature, sizeof kCpiSignature) == 0;
}

CpiScan ScanCpi(const uint8_t* bytes, int count) {
    CpiScan out;
    if (bytes == nullptr || count < kCodePageFontBytes) {
        out.check = CpiCheck::TooShort;
        return out;
    }
    if (!HasCpiSignature(bytes, count)) {
        out.check = CpiCheck::BadSignature;
        return out;
    }
    const ConstByteView in(bytes, static_cast<size_t>(count));
    // Every position tested lies below count - 9,728, so the name, the code page
    // number at +8 and the offset at +16 are all inside the bytes read.
    const int limit = count - kCodePageFontBytes;
    int p = kScanStart;
    while (p < limit) {
        // Every position up to the next device name moves on by one: go straight to it.
        const int64_t next = in.find(p, limit, kEgaDeviceName, sizeof kEgaDeviceName);
        if (next < 0) break;
        p = static_cast<int>(next);
        CpiEntry e;
        e.device_pos = p;
        e.code_page = in.u16(p + 8);
        e.header = static_cast<int64_t>(in.u32(p + 16)) + 6;
        out.entries.push_back(e);
        p += kCodePageFontBytes;
    }
    out.check = out.entries.empty() ? CpiCheck::NoEntries : CpiCheck::Accepted;
    return out;
}

std::string TooShortCpiMessage(int count) {
    if (count < 0) return "The file could not be read!";
    return "The file is too short to hold a code page's three fonts: " + std::to_string(count) +
           (count == 1 ? " byte" : " bytes") + ", at least 9,728 are needed!";
}

}  // namespace tarnell::font
