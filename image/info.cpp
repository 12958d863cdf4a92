#include "image/info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tarnell {

namespace {

constexpr uint8_t kCR = 0x0D, kLF = 0x0A;

// Length of a line without its trailing CR bytes.
size_t StrippedLength(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && static_cast<uint8_t>(s[n - 1]) == kCR) --n;
    return n;
}

const char* AreaWord(int area) { return area == 1 ? "first" : "second"; }

// The image bytes that may be written: the image itself, never beyond the buffer.
bool InsideImage(const Image& img, int64_t off, int64_t len) {
    const int64_t limit = ImageExtent(img);
    return off >= 0 && len >= 0 && off + len <= limit;
}

struct StringRead {
    size_t length = 0;      // the whole string's length
    bool overlong = false;  // longer than the working text, or no 0 byte before the buffer's end
    bool unterminated = false;  // no 0 byte before the buffer's end
};

// Reads the string at `at` into line: at most kMaxStringBytes, trailing CR and LF removed.
StringRead ReadString(const ConstByteView& b, int64_t at, std::string& line) {
    StringRead r;
    r.length = b.strlen_at(at);
    size_t n = std::min<size_t>(r.length, kMaxStringBytes);
    r.unterminated = !b.inside(at + static_cast<int64_t>(r.length));  // ran into the buffer's end
    r.overlong = r.length > static_cast<size_t>(kMaxStringBytes) || r.unterminated;
    const char* text = n ? reinterpret_cast<const char*>(b.data() + at) : "";
    while (n > 0 && (static_cast<uint8_t>(text[n - 1]) == kCR || static_cast<uint8_t>(text[n - 1]) == kLF)) --n;
    line.assign(text, n);
    return r;
}

// The lines of a box, written over the strings a previous decode left in the vector so that
// their storage serves again; done() drops those left over.
class LineSink {
public:
    explicit LineSink(std::vector<std::string>& v) : v_(v) {}
    std::string& next() {
        if (n_ == v_.size()) v_.emplace_back();
        return v_[n_++];
    }
    size_t size() const { return n_; }
    void done() { v_.resize(n_); }

private:
    std::vector<std::string>& v_;
    size_t n_ = 0;
};

// The first position in [at, stop) whose byte is not 0, or stop; positions outside the buffer
// read as 0. Eight bytes are looked at a time: an area is mostly its 0 fill.
int64_t NextNonZero(const ConstByteView& b, int64_t at, int64_t stop) {
    const int64_t n = static_cast<int64_t>(b.size());
    const int64_t end = std::min(stop, n);
    const uint8_t* p = b.data();
    int64_t i = std::max<int64_t>(at, 0);
    for (; i + 8 <= end; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        if (w != 0) break;
    }
    for (; i < end; ++i)
        if (p[i] != 0) return i;
    return stop;
}

bool EndMarkerAt(const ConstByteView& b, int64_t at) {
    return b.matches(at, kInfoEndMarker, 4) || (b.inside(at) && b.u8(at) == 0 && b.matches(at + 1, kInfoEndMarker, 3));
}

// Lays the lines out at start: each line's bytes, CR, LF; the 0x00 behind each is
// the fill that the caller has already put there.
void LayOut(ByteView& b, int64_t start, const std::vector<BoxLine>& lines) {
    int64_t pos = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& s = lines[k].bytes;
        const size_t n = StrippedLength(s);
        if (k + 1 == lines.size() && n == 0) continue;
        for (size_t i = 0; i < n; ++i) b.put8(start + pos + static_cast<int64_t>(i), static_cast<uint8_t>(s[i]));
        b.put8(start + pos + static_cast<int64_t>(n), kCR);
        b.put8(start + pos + static_cast<int64_t>(n) + 1, kLF);
        pos += static_cast<int64_t>(n) + 3;
    }
}

// The first string of an area that keeps its box read-only by itself.
struct StringProblem {
    int line = -1;  // 0-based line of the box
    size_t length = 0;
    bool unterminated = false;
};

void NoteString(StringProblem& p, const StringRead& s, const std::string& text, size_t line) {
    if (p.line >= 0) return;
    if (s.unterminated || s.overlong || text.size() > static_cast<size_t>(kMaxLineBytes)) {
        p.line = static_cast<int>(line);
        p.length = s.overlong ? s.length : text.size();
        p.unterminated = s.unterminated;
    }
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Why a box that the decode leaves read-only cannot be edited: where the area lies, then its
// strings, then the room they take.
std::string AreaReason(int area, const Image& img, int64_t start, int64_t size, const StringProblem& p,
                       const SizeCheck& check) {
    const int limit = ImageExtent(img);
    if (!InsideImage(img, start, size))
        return Printf("Area %d (%lld bytes at 0x%04llX) reaches past the end of the image (%d bytes).", area,
                      static_cast<long long>(size), static_cast<unsigned long long>(start), limit);
    if (p.line >= 0 && p.unterminated)
        return Printf("Line %d of area %d has no 0 byte before the end of the 64 KiB image buffer.", p.line + 1, area);
    if (p.line >= 0)
        return Printf("Line %d of area %d is %zu bytes long in the image; a line can hold at most %d.", p.line + 1, area, p.length,
                      kMaxLineBytes);
    if (check.result > 0)
        return Printf("Its strings take %d bytes when written back (each with CR, LF and a 0 byte), %d more than "
                      "the %lld bytes of area %d.",
                      static_cast<int>(size) + check.result, check.result,
                      static_cast<long long>(size), area);
    return {};
}

// The lines of a box as the user edited them (BoxLine) or as the decode read them (bytes of
// the image, which always map): the same rules for both.
const std::string& BytesOf(const BoxLine& l) { return l.bytes; }
const std::string& BytesOf(const std::string& s) { return s; }
bool UnmappableLine(const BoxLine& l) { return l.unmappable; }
bool UnmappableLine(const std::string&) { return false; }
void NoteRefused(SizeCheck& c, const BoxLine& l) {
    c.column = l.column;
    c.refused = l.refused;
}
void NoteRefused(SizeCheck&, const std::string&) {}

template <class Line>
int CostOf(const std::vector<Line>& lines) {
    int total = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t n = StrippedLength(BytesOf(lines[k]));
        if (k + 1 == lines.size() && n == 0) continue;
        total += static_cast<int>(n) + 3;
    }
    return total;
}

template <class Line>
SizeCheck CheckAll(const std::vector<Line>& lines, int limit) {
    SizeCheck c;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (UnmappableLine(lines[k])) {
            c.result = kCheckLineRefused;
            c.problem = LineProblem::Unmappable;
            c.line = static_cast<int>(k);
            NoteRefused(c, lines[k]);
            return c;
        }
        if (StrippedLength(BytesOf(lines[k])) > static_cast<size_t>(kMaxLineBytes)) {
            c.result = kCheckLineRefused;
            c.problem = LineProblem::TooLong;
            c.line = static_cast<int>(k);
            return c;
        }
    }
    const int total = CostOf(lines);
    c.result = total > limit ? total - limit : 0;
    return c;
}

template <class Line>
SizeCheck CheckArea1(const Image& img, const std::vector<Line>& lines) {
    if (img.GeForce == 0) return {kCheckNothing};
    return CheckAll(lines, img.bytes().u16(kFirstTextSizeWord));
}

template <class Line>
SizeCheck CheckArea2(const Image& img, const std::vector<Line>& lines) {
    if (img.GeForce == 0 || img.SecondTextIdx == 0) return {kCheckNothing};
    return CheckAll(lines, img.SecondTextSize);
}

}  // namespace

std::vector<BoxLine> ToBoxLines(const std::vector<std::string>& lines) {
    std::vector<BoxLine> v;
    v.reserve(lines.size());
    for (const auto& s : lines) v.push_back({s, false});
    return v;
}

int LinesCost(const std::vector<BoxLine>& lines) { return CostOf(lines); }

SizeCheck CheckLines(const std::vector<BoxLine>& lines, int limit) { return CheckAll(lines, limit); }

SizeCheck CheckInfo1(const Image& img, const std::vector<BoxLine>& lines) { return CheckArea1(img, lines); }

SizeCheck CheckInfo2(const Image& img, const std::vector<BoxLine>& lines) { return CheckArea2(img, lines); }

std::string FocusMessage(int area, const SizeCheck& c, int codePage) {
    char buf[160];
    switch (c.problem) {
        case LineProblem::Unmappable:
            std::snprintf(buf, sizeof buf,
                          "Line %d of info strings in %s area holds a character that code page %d cannot show!\n",
                          c.line + 1, AreaWord(area), codePage);
            break;
        case LineProblem::TooLong:
            std::snprintf(buf, sizeof buf, "Line %d of info strings in %s area is longer than %d chars!\n",
                          c.line + 1, AreaWord(area), kMaxLineBytes);
            break;
        case LineProblem::None:
            std::snprintf(buf, sizeof buf, "Length of info strings in %s area exceed maximum by %d chars!\n",
                          AreaWord(area), c.result);
            break;
    }
    return buf;
}

std::string WriteBackMessage(int area, const SizeCheck& c, int codePage) {
    return FocusMessage(area, c, codePage) +
           (area == 1 ? "Can't change BIOS Info strings :(\n" : "Can't change BIOS Info strings in second area :(\n");
}

const char* InfoStatusText(bool editable1, bool editable2) {
    if (!editable1 && !editable2) return "All text are read only!";
    if (!editable1) return "Area 1 text are read only!";
    if (!editable2) return "Area 2 text are read only!";
    return "";
}

void DecodeInfo(Image& img, InfoDecoded& out) {
    // Every field as a new decode has it; the line vectors keep their storage for the lines.
    std::vector<std::string> lines1, lines2;
    lines1.swap(out.lines1);
    lines2.swap(out.lines2);
    std::vector<InfoDecoded::StringAt> at1, at2;
    at1.swap(out.at1);
    at2.swap(out.at2);
    out = InfoDecoded{};
    out.lines1.swap(lines1);
    out.lines2.swap(lines2);
    out.at1.swap(at1);
    out.at2.swap(at2);
    out.at1.clear();
    out.at2.clear();
    LineSink sink1(out.lines1), sink2(out.lines2);
    ByteView b = img.bytes();
    const int64_t off = b.u16(kFirstTextOffsetWord);
    out.first_offset = static_cast<int>(off);

    // End of area 1: the first 0x00 at or behind FirstTextSize, below index 256.
    int size = b.u16(kFirstTextSizeWord);
    out.first_size_found = size;
    int i = size;
    while (i < kInfoSearchSpan && b.u8(off + i) != 0) ++i;
    if (i < kInfoSearchSpan && i != size) {
        size = i;
        b.put16(kFirstTextSizeWord, static_cast<uint16_t>(size));
    }
    out.first_size = size;

    // Area 1 into box 1.
    StringProblem problem1, problem2;
    for (int64_t k = 0;;) {
        k = NextNonZero(b, off + k, off + size) - off;  // the 0 bytes between strings are passed over
        if (k >= size) break;
        const size_t line = sink1.size();
        std::string& text = sink1.next();
        const StringRead s = ReadString(b, off + k, text);
        if (s.overlong) out.overlong1 = true;
        NoteString(problem1, s, text, line);
        out.at1.push_back({static_cast<int>(off + k), static_cast<int>(s.length) + 1});
        k += static_cast<int64_t>(s.length) + 1;
    }
    sink1.done();
    out.outside1 = !InsideImage(img, off, size);

    // Area 2 into box 2.
    img.SecondTextIdx = 0;
    int64_t k = size + 1;
    while (true) {
        if (b.matches(off + k, kInfoEndMarker, 4) || b.u8(off + k) == 0 || k - size >= kInfoSearchSpan) break;
        if (img.SecondTextIdx == 0) img.SecondTextIdx = static_cast<int>(k);
        const size_t line = sink2.size();
        std::string& text = sink2.next();
        const StringRead s = ReadString(b, off + k, text);
        if (s.overlong) out.overlong2 = true;
        NoteString(problem2, s, text, line);
        out.at2.push_back({static_cast<int>(off + k), static_cast<int>(s.length) + 1});
        k += static_cast<int64_t>(s.length) + 1;
        out.produced2 = true;
    }
    sink2.done();
    const bool marker = EndMarkerAt(b, off + k);
    out.end2 = static_cast<int>(off + k);
    out.marker = marker;
    if (marker)
        img.SecondTextSize = static_cast<int>(k - img.SecondTextIdx);
    else
        img.SecondTextIdx = 0;
    if (img.SecondTextIdx == 0) img.SecondTextSize = 0;
    if (img.SecondTextSize <= 3) img.SecondTextIdx = 0;
    out.second_idx = img.SecondTextIdx;
    out.second_size = img.SecondTextSize;
    out.outside2 = img.SecondTextIdx != 0 && !InsideImage(img, off + img.SecondTextIdx, img.SecondTextSize);

    // Modes and status line.
    const SizeCheck check1 = CheckArea1(img, out.lines1);
    const SizeCheck check2 = CheckArea2(img, out.lines2);
    out.editable1 = check1.result == 0 && !out.outside1 && !out.overlong1;
    out.editable2 = out.produced2 && check2.result == 0 && !out.outside2 && !out.overlong2;
    out.status = InfoStatusText(out.editable1, out.editable2);

    // Why a box stays read-only.
    if (!out.editable1) out.reason1 = AreaReason(1, img, off, size, problem1, check1);
    if (!out.editable2) {
        if (!out.produced2)
            out.reason2 = "No strings follow area 1 before a 0 byte or the end marker \".0MB\".";
        else if (!marker)
            out.reason2 = Printf("The strings behind area 1 do not end at the end marker \".0MB\" within %d bytes "
                                 "of area 1's end.",
                                 kInfoSearchSpan);
        else if (out.second_idx == 0)
            out.reason2 = Printf("Area 2 is %d bytes long, too short to count as an area (more than 3 are needed).",
                                 out.second_size);
        else
            out.reason2 = AreaReason(2, img, off + out.second_idx, out.second_size, problem2, check2);
    }
    // A reason this code does not name would leave the user guessing: say what is known.
    if (!out.editable1 && out.reason1.empty()) out.reason1 = "Area 1's strings cannot be written back as they stand.";
    if (!out.editable2 && out.reason2.empty()) out.reason2 = "Area 2's strings cannot be written back as they stand.";
}

InfoPlace InfoPlaceOf(const Image& img) {
    const ConstByteView b = img.bytes();
    return {b.u16(kFirstTextOffsetWord), b.u16(kFirstTextSizeWord)};
}

InfoWriteResult WriteInfo(Image& img, const InfoEdits& box1, const InfoEdits& box2) {
    return WriteInfo(img, box1, box2, InfoPlaceOf(img));
}

InfoWriteResult WriteInfo(Image& img, const InfoEdits& box1, const InfoEdits& box2, const InfoPlace& at) {
    InfoWriteResult r;
    ByteView b = img.bytes();
    const int64_t off = at.offset;

    auto refuse = [&r, &box1, &box2](int area, const SizeCheck& c) {
        r.ok = false;
        r.area = area;
        r.check = c;
        if (c.result > 0 || c.result == kCheckLineRefused)
            r.message = WriteBackMessage(area, c, (area == 1 ? box1 : box2).code_page);
        return r;
    };

    if (box1.editable && box1.changed) {
        const SizeCheck c = img.GeForce == 0 ? SizeCheck{kCheckNothing} : CheckAll(box1.lines, at.size);
        if (c.result != 0) return refuse(1, c);
        const int size = at.size;
        if (!InsideImage(img, off, size)) return refuse(1, {kCheckNothing});
        b.fill(off, size, 0x00);
        LayOut(b, off, box1.lines);
    }

    if (box2.editable && box2.changed && img.SecondTextIdx != 0) {
        const SizeCheck c = CheckInfo2(img, box2.lines);
        if (c.result != 0) return refuse(2, c);
        const int64_t start = off + img.SecondTextIdx;
        const int S = img.SecondTextSize;
        if (!InsideImage(img, start, S)) return refuse(2, {kCheckNothing});
        b.fill(start, S, 0x00);
        LayOut(b, start, box2.lines);
        // Pad the last string with spaces so that its CR, LF and 0x00 take the area's last three bytes.
        if (b.u8(start + S - 2) == 0) {
            b.put8(start + S - 2, kLF);
            b.put8(start + S - 3, kCR);
            b.put8(start + S - 4, 0x00);
            for (int p = S - 4; p > 0; --p) {
                const uint8_t v = b.u8(start + p);
                if (v != 0x00 && v != kLF && v != kCR) break;
                b.put8(start + p, 0x20);
            }
        }
    }
    return r;
}

}  // namespace tarnell
