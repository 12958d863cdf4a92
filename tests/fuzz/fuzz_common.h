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
//               is larger than 64 KiB (for a target that lets its files grow by a given reach,
//               to the file's size and that reach, and taken modulo that span when it is smaller)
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

#include <sanitizer/asan_interface.h>

#include "image/image.h"
#include "tests/fixtures/check.h"
#include "tests/fixtures/image_builder.h"

// The targets' own checks that run per byte or per glyph row are left out of the coverage
// tracing (the sanitizers still check them): their branches tell the fuzzer nothing about the
// code under test. They are kept out of line: inlined into a traced caller, a function's code is
// traced with it.
#define TARNELL_FUZZ_UNTRACED __attribute__((no_sanitize("coverage"), noinline))

namespace tarnell::fuzz {

using fixtures::Check;

// The sum of n bytes modulo 256, added up one by one here: the targets check the product's
// checksum with it, not with the product's own sum. The bytes are read eight at a time (a
// check of the sanitizers for each read, not for each byte).
TARNELL_FUZZ_UNTRACED inline uint8_t PlainByteSum(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        // The even and the odd bytes side by side in four 16-bit lanes, then the lanes added.
        const uint64_t lanes = (w & 0x00FF00FF00FF00FF) + ((w >> 8) & 0x00FF00FF00FF00FF);
        sum += (lanes * 0x0001000100010001) >> 48;
    }
    for (; i < n; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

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
// file_size the span patches are laid over in the chosen file (a function of the index); with
// wrap, an offset inside 64 KiB is taken modulo a smaller span.
template <class SizeOf>
LaidInput ParseLaid(const uint8_t* data, size_t size, size_t files, SizeOf file_size, bool wrap = false) {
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
        p.offset = span > 65536 ? raw * span / 65536 : (wrap && span > 0 ? raw % span : raw);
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
// end of its farthest patch (with 0 bytes between), and is cut at limit bytes. With a reach,
// patches start inside the file or at most reach bytes behind its end: a file grown by tens of
// KiB of 0 bytes costs each run a pass over them and tells no more than one grown by a few.
//
// Each file has a block kept between runs that holds its bytes and 0 bytes behind; a run lays
// its patches into it and the next one puts back only what they covered. The sanitizer is told
// that the block's bytes behind the laid file are not there, so a read past the file is caught
// as it would be in a block of exactly the file's size. One LaidBytes serves one list of files.
constexpr size_t kAnyReach = SIZE_MAX;

class LaidBytes {
public:
    LaidInput in;

    const uint8_t* data() const { return size_ ? block_->data() : nullptr; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void lay(const uint8_t* data, size_t size, const std::vector<std::vector<uint8_t>>& files, size_t limit,
             size_t reach) {
        restore();
        const bool wrap = reach != kAnyReach;
        in = ParseLaid(
            data, size, files.size(), [&files, reach, wrap](size_t k) { return files[k].size() + (wrap ? reach : 0); },
            wrap);
        file_ = &files[in.file];
        size_t end = file_->size();
        for (int k = 0; k < in.count; ++k) {
            const Patch& p = in.patches[static_cast<size_t>(k)];
            end = std::max(end, p.offset + p.length);
        }
        end = std::min(end, limit);
        if (blocks_.size() < files.size()) blocks_.resize(files.size());
        block_ = &blocks_[in.file];
        if (block_->size() < end) {
            // A larger block: the file's bytes, then 0 bytes, with room for more growth.
            Unpoison();
            std::vector<uint8_t> grown(std::max(end, block_->size() * 2), 0);
            if (!file_->empty()) std::memcpy(grown.data(), file_->data(), file_->size());
            block_->swap(grown);
        }
        Unpoison();
        size_ = end;
        if (end > 0) LayPatches(block_->data(), end, in);
        Poison();
    }

    ~LaidBytes() {
        for (std::vector<uint8_t>& b : blocks_) ASAN_UNPOISON_MEMORY_REGION(b.data(), b.size());
    }

private:
    // Puts back the bytes the last run's patches covered: the file's, 0 behind it.
    void restore() {
        if (!block_) return;
        Unpoison();
        for (int k = 0; k < in.count; ++k) {
            const Patch& p = in.patches[static_cast<size_t>(k)];
            if (p.offset >= size_) continue;
            const size_t to = std::min(p.offset + p.length, size_);
            const size_t fromFile = p.offset < file_->size() ? std::min(to, file_->size()) - p.offset : 0;
            if (fromFile) std::memcpy(block_->data() + p.offset, file_->data() + p.offset, fromFile);
            std::memset(block_->data() + p.offset + fromFile, 0, to - p.offset - fromFile);
        }
    }
    void Unpoison() {
        if (block_) ASAN_UNPOISON_MEMORY_REGION(block_->data(), block_->size());
    }
    void Poison() { ASAN_POISON_MEMORY_REGION(block_->data() + size_, block_->size() - size_); }

    std::vector<std::vector<uint8_t>> blocks_;  // one per file
    std::vector<uint8_t>* block_ = nullptr;     // the last run's
    const std::vector<uint8_t>* file_ = nullptr;
    size_t size_ = 0;
};

inline void LayBytes(const uint8_t* data, size_t size, const std::vector<std::vector<uint8_t>>& files, size_t limit,
                     LaidBytes& out, size_t reach = kAnyReach) {
    out.lay(data, size, files, limit, reach);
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
    TARNELL_FUZZ_UNTRACED bool onlyInside(const uint8_t* now, const uint8_t* before, int64_t n) {
        std::sort(r_.begin(), r_.end());
        int64_t at = 0;
        for (const auto& [from, to] : r_) {
            const int64_t f = std::clamp<int64_t>(from, 0, n);
            if (f > at && !Same(now, before, at, f)) return false;
            at = std::max(at, std::clamp<int64_t>(to, 0, n));
        }
        return at >= n || Same(now, before, at, n);
    }
    TARNELL_FUZZ_UNTRACED bool contains(int64_t i) const {
        for (const auto& [from, to] : r_)
            if (i >= from && i < to) return true;
        return false;
    }

private:
    // Compares [from, to); names the first byte that differs, for the one who reads the log.
    TARNELL_FUZZ_UNTRACED static bool Same(const uint8_t* now, const uint8_t* before, int64_t from, int64_t to) {
        if (std::memcmp(now + from, before + from, static_cast<size_t>(to - from)) == 0) return true;
        while (now[from] == before[from]) ++from;
        std::fprintf(stderr, "byte 0x%llX changed from 0x%02X to 0x%02X outside the places allowed\n",
                     static_cast<unsigned long long>(from), before[from], now[from]);
        return false;
    }

    std::vector<std::pair<int64_t, int64_t>> r_;
};

}  // namespace tarnell::fuzz
