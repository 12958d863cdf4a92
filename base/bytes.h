// Checked access to a fixed byte buffer.
//
// Every offset that comes from outside bytes (an image, a code page file) is
// read through these helpers: a read outside the buffer yields 0, a write
// outside it is dropped, and a string ends at its 0 byte or at the buffer's end.
// Const bytes are read through a ConstByteView, which has no writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnell {

// Reading only: made from const bytes, and has no way to change them.
class ConstByteView {
public:
    ConstByteView(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    size_t size() const { return n_; }
    const uint8_t* data() const { return p_; }

    bool inside(int64_t off, int64_t len = 1) const {
        return off >= 0 && len >= 0 && off <= static_cast<int64_t>(n_) &&
               len <= static_cast<int64_t>(n_) - off;
    }

    uint8_t u8(int64_t off) const { return inside(off) ? p_[off] : 0; }
    uint16_t u16(int64_t off) const {
        if (off < -1 || off >= static_cast<int64_t>(n_)) return 0;  // also keeps off + 1 from overflowing
        return static_cast<uint16_t>(u8(off) | (u8(off + 1) << 8));
    }
    int16_t s16(int64_t off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(int64_t off) const {
        if (off < -3 || off >= static_cast<int64_t>(n_)) return 0;
        return static_cast<uint32_t>(u16(off)) | (static_cast<uint32_t>(u16(off + 2)) << 16);
    }

    // Length of the zero-terminated string at off: up to its 0 byte or the
    // buffer's end, whichever comes first; 0 for an offset outside.
    size_t strlen_at(int64_t off) const {
        if (!inside(off)) return 0;
        const size_t from = static_cast<size_t>(off);
        const void* zero = std::memchr(p_ + from, 0, n_ - from);
        return (zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p_) : n_) - from;
    }
    // The string at off as bytes, bounded as strlen_at is, and at most max bytes.
    std::string str_at(int64_t off, size_t max = SIZE_MAX) const {
        size_t len = strlen_at(off);
        if (len > max) len = max;
        if (len == 0) return {};
        return std::string(reinterpret_cast<const char*>(p_ + off), len);
    }
    // True when the 'len' bytes at off lie inside and equal pattern.
    bool matches(int64_t off, const void* pattern, size_t len) const;
    // The first position p with from <= p < to where matches(p, pattern, len) holds, or
    // -1: the same answer as testing every position in turn.
    int64_t find(int64_t from, int64_t to, const void* pattern, size_t len) const;

private:
    const uint8_t* p_;
    size_t n_;
};

// Reading and writing: made from bytes that may be changed.
class ByteView : public ConstByteView {
public:
    ByteView(uint8_t* data, size_t size) : ConstByteView(data, size), w_(data) {}

    using ConstByteView::data;
    uint8_t* data() { return w_; }

    void put8(int64_t off, uint8_t v) {
        if (inside(off)) w_[off] = v;
    }
    void put16(int64_t off, uint16_t v) {
        if (off < -1 || off >= static_cast<int64_t>(size())) return;
        put8(off, static_cast<uint8_t>(v));
        put8(off + 1, static_cast<uint8_t>(v >> 8));
    }
    void put32(int64_t off, uint32_t v) {
        if (off < -3 || off >= static_cast<int64_t>(size())) return;
        put16(off, static_cast<uint16_t>(v));
        put16(off + 2, static_cast<uint16_t>(v >> 16));
    }
    // Sets len bytes from off to v, only the part that lies inside.
    void fill(int64_t off, int64_t len, uint8_t v) {
        if (len <= 0) return;
        const int64_t n = static_cast<int64_t>(size());
        const int64_t end = (off > 0 && len > INT64_MAX - off) ? INT64_MAX : off + len;
        const int64_t from = off < 0 ? 0 : off;
        const int64_t to = end < n ? end : n;
        for (int64_t i = from; i < to; ++i) w_[i] = v;
    }

private:
    uint8_t* w_;  // the same bytes as data() const
};

// The sum of the n bytes at p, modulo 256 (an image's checksum byte makes its bytes' sum 0).
uint8_t SumBytes(const uint8_t* p, size_t n);

// SumBytes as built for each instruction set that this processor runs: variant 0 for the base
// set, then the wider ones. The tests compare each with a plain walk.
int SumBytesVariants();
uint8_t SumBytesWith(int variant, const uint8_t* p, size_t n);

}  // namespace tarnell
