// What the fuzz targets share: the check that stops a run (tests/fixtures/check.h), the fixed valid files that small
// inputs are laid into, and the check that a buffer changed only inside given ranges.
//
// An input of the byte-level targets is a few patches over one of a fixed set of files (for
// the image targets: a blank buffer and one image of every generation and layout), so that the
// header, the pointers and the clock lists stay valid unless a patch hits them and each run
// reaches the deep paths:
//   byte 0      which file (modulo the number of files)
//   byte 1      low 3 bits: how many patches (0..7); the high bits are the target's own flags
//   patches     [offset: 2 bytes, little-endian][length: 1 byte][the bytes]; length 0 takes all
//               that is left of the input; an offset is scaled to the file's size when the file
//               is larger than 64 KiB
//   the rest    what the target reads besides the file (edits, a code page, ...)
// With the blank file and one patch of length 0 at offset 0 the input is the whole file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "image/image.h"
#include "tests/fixtures/check.h"
#include "tests/fixtures/image_builder.h"

namespace tarnell::fuzz {

using fixtures::Check;

struct Patch {
    size_t offset = 0;
    size_t length = 0;
    const uint8_t* bytes = nullptr;
};

struct LaidInput {
    size_t file = 0;   // index of the file
    uint8_t flags = 0; // the high bits of byte 1
    int count = 0;
    std::array<Patch, 7> patches{};
    const uint8_t* rest = nullptr;
    size_t rest_size = 0;
};

// Reads the input's header and patches; files is the number of files to choose from and
// file_size the chosen file's size (a function of the index).
template <class SizeOf>
LaidInput ParseLaid(const uint8_t* data, size_t size, size_t files, SizeOf file_size) {
    LaidInput in;
    size_t i = 0;
    in.file = size > 0 ? data[i++] % files : 0;
    const uint8_t b1 = i < size ? data[i++] : 0;
    in.flags = b1 & 0xF8;
    const int wanted = b1 & 7;
    const size_t span = file_size(in.file);
    while (in.count < wanted && i + 3 <= size) {
        const size_t raw = data[i] | (data[i + 1] << 8);
        size_t len = data[i + 2];
        i += 3;
        if (len == 0 || len > size - i) len = size - i;
        Patch& p = in.patches[static_cast<size_t>(in.count++)];
        p.offset = span > 65536 ? raw * span / 65536 : raw;
        p.length = len;
        p.bytes = data + i;
        i += len;
    }
    in.rest = data + i;
    in.rest_size = size - i;
    return in;
}

// Lays the patches into bytes of the given size (what lies beyond is dropped); returns the end
// of the farthest patch, cut at size.
inline size_t LayPatches(uint8_t* bytes, size_t size, const LaidInput& in) {
    size_t end = 0;
    for (int k = 0; k < in.count; ++k) {
        const Patch& p = in.patches[static_cast<size_t>(k)];
        if (p.offset >= size) continue;
        const size_t n = std::min(p.length, size - p.offset);
        if (n == 0) continue;
        std::memcpy(bytes + p.offset, p.bytes, n);
        end = std::max(end, p.offset + n);
    }
    return end;
}

// The images inputs are laid into: a blank buffer (as a fresh Image holds it), then one image
// of each generation and layout, and a small one.
struct BaseImage {
    Image image;
    size_t file_size = 0;  // the file's length; 0 for the blank buffer
};

inline const std::vector<BaseImage>& BaseImages() {
    static const std::vector<BaseImage> bases = [] {
        using fixtures::ImageBuilder;
        std::vector<BaseImage> v(1);
        for (const ImageBuilder& b : {ImageBuilder::GeForce2(true), ImageBuilder::GeForce2(false),
                                      ImageBuilder::GeForce256(false), ImageBuilder::GeForce256(true),
                                      ImageBuilder::GeForce3(), ImageBuilder(4)}) {
            BaseImage base;
            const std::vector<uint8_t>& bytes = b.bytes();
            std::memcpy(base.image.buff.data(), bytes.data(), std::min(bytes.size(), base.image.buff.size()));
            base.file_size = bytes.size();
            v.push_back(base);
        }
        return v;
    }();
    return bases;
}

// The input's patches laid into its image; file_size is the laid file's length (for the blank
// buffer the end of the farthest patch).
struct LaidImage {
    LaidInput in;
    Image image;
    size_t file_size = 0;
};

inline void LayImage(const uint8_t* data, size_t size, LaidImage& out) {
    const std::vector<BaseImage>& bases = BaseImages();
    out.in = ParseLaid(data, size, bases.size(), [](size_t) { return size_t{kImageBufSize}; });
    const BaseImage& base = bases[out.in.file];
    out.image = base.image;
    const size_t end = LayPatches(out.image.buff.data(), out.image.buff.size(), out.in);
    out.file_size = std::max(base.file_size, end);
}

// The input's patches laid into one of the given files (byte vectors): the file grows to the
// end of its farthest patch (with 0 bytes between), and is cut at limit bytes.
struct LaidBytes {
    LaidInput in;
    std::vector<uint8_t> bytes;
};

inline void LayBytes(const uint8_t* data, size_t size, const std::vector<std::vector<uint8_t>>& files, size_t limit,
                     LaidBytes& out) {
    out.in = ParseLaid(data, size, files.size(), [&files](size_t k) { return files[k].size(); });
    const std::vector<uint8_t>& file = files[out.in.file];
    size_t end = file.size();
    for (int k = 0; k < out.in.count; ++k) {
        const Patch& p = out.in.patches[static_cast<size_t>(k)];
        end = std::max(end, p.offset + p.length);
    }
    end = std::min(end, limit);
    // A new block of exactly the file's size, so any read past it is caught.
    std::vector<uint8_t> v(end, 0);
    if (!v.empty() && !file.empty()) std::memcpy(v.data(), file.data(), std::min(file.size(), end));
    LayPatches(v.data(), v.size(), out.in);
    out.bytes = std::move(v);
}

// A GeForce2 image from the fixture builder with its font block, as a decode leaves it: the
// image the code page and console font targets replace fonts in.
inline const Image& FontImage() {
    static const Image img = [] {
        Image i = fixtures::ImageBuilder::GeForce2().image();
        i.bufsize = 32768;
        return i;
    }();
    return img;
}

// Ranges [from, to) that may have changed.
class Ranges {
public:
    void allow(int64_t from, int64_t to) {
        if (to > from) r_.emplace_back(from, to);
    }
    // True when now and before differ only inside the allowed ranges (over n bytes): the bytes
    // between the ranges are compared as blocks, not byte by byte.
    bool onlyInside(const uint8_t* now, const uint8_t* before, int64_t n) {
        std::sort(r_.begin(), r_.end());
        int64_t at = 0;
        for (const auto& [from, to] : r_) {
            const int64_t f = std::clamp<int64_t>(from, 0, n);
            if (f > at && !Same(now, before, at, f)) return false;
            at = std::max(at, std::clamp<int64_t>(to, 0, n));
        }
        return at >= n || Same(now, before, at, n);
    }
    bool contains(int64_t i) const {
        for (const auto& [from, to] : r_)
            if (i >= from && i < to) return true;
        return false;
    }

private:
    // Compares [from, to); names the first byte that differs, for the one who reads the log.
    static bool Same(const uint8_t* now, const uint8_t* before, int64_t from, int64_t to) {
        if (std::memcmp(now + from, before + from, static_cast<size_t>(to - from)) == 0) return true;
        while (now[from] == before[from]) ++from;
        std::fprintf(stderr, "byte 0x%llX changed from 0x%02X to 0x%02X outside the places allowed\n",
                     static_cast<unsigned long long>(from), before[from], now[from]);
        return false;
    }

    std::vector<std::pair<int64_t, int64_t>> r_;
};

}  // namespace tarnell::fuzz
