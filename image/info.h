// Info strings: the two areas of sign-on text, shown one string per line.
//
// Area 1 is FirstTextSize bytes at FirstTextOffset (configuration block words
// +0x1E and +0x20); area 2 follows it behind one 0x00 byte and ends before the
// end marker ".0MB" (or 0x00 ".0M"). A line of n bytes is stored as its bytes,
// CR, LF and 0x00: it costs n + 3 bytes of its area.
//
// Everything here works on the image and on plain lists of byte lines; the
// window is not involved.
#pragma once

#include <string>
#include <vector>

#include "image/image.h"
#include "image/layout.h"

namespace tarnell {

constexpr int kMaxStringBytes = 255;  // a string read from an area, in the 256-byte working text
constexpr int kMaxLineBytes = 254;    // a line written back, with its CR LF in the working text

// A line of an info box as bytes. unmappable: the box line held a character that
// has no byte in the text's code page (bytes then holds only the mappable part);
// column (1 = the first character) and refused name the first such character where
// the reader knows them (0 otherwise).
struct BoxLine {
    std::string bytes;
    bool unmappable = false;
    int column = 0;
    char32_t refused = 0;
};
std::vector<BoxLine> ToBoxLines(const std::vector<std::string>& lines);

// Outcome of a size check.
enum class LineProblem { None, Unmappable, TooLong };
constexpr int kCheckNothing = -1;      // no image decoded, or no usable area 2
constexpr int kCheckLineRefused = -2;  // a line cannot be written at all (see problem)
struct SizeCheck {
    int result = 0;  // kCheckNothing, 0 (fits), the excess in bytes, or kCheckLineRefused
    LineProblem problem = LineProblem::None;
    int line = -1;   // 0-based index of the refused line
    int column = 0;  // an unmappable line: its BoxLine's column and refused character
    char32_t refused = 0;
};

// Bytes the lines take in an area (the last line costs nothing when empty);
// trailing CR bytes of a line are not counted.
int LinesCost(const std::vector<BoxLine>& lines);
// Checks the lines against limit: refused lines first, then the excess.
SizeCheck CheckLines(const std::vector<BoxLine>& lines, int limit);
// The two size checks over the current image: area 1 against FirstTextSize as
// it now stands in the configuration block, area 2 against SecondTextSize.
SizeCheck CheckInfo1(const Image& img, const std::vector<BoxLine>& lines);
SizeCheck CheckInfo2(const Image& img, const std::vector<BoxLine>& lines);

// Messages. area is 1 or 2; codePage is the code page the text is written in, which an
// unmappable line's message names. The focus-loss check shows FocusMessage under
// "Get back!"; the write-back shows WriteBackMessage under "OOPS!".
std::string FocusMessage(int area, const SizeCheck& c, int codePage = 437);
std::string WriteBackMessage(int area, const SizeCheck& c, int codePage = 437);

// What the decode yields for the two boxes and the status line.
struct InfoDecoded {
    int first_offset = 0;       // FirstTextOffset
    int first_size_found = 0;   // FirstTextSize as the image had it
    int first_size = 0;         // FirstTextSize after the decode (may be enlarged)
    std::vector<std::string> lines1, lines2;
    // Where each line's string lies: its offset in the image and its bytes with the 0 behind them.
    struct StringAt {
        int offset = 0, length = 0;
    };
    std::vector<StringAt> at1, at2;
    int end2 = 0;               // where the search of area 2 stopped (the end marker's place when found)
    bool marker = false;        // the end marker stands at end2
    bool produced2 = false;     // area 2 gave at least one line
    int second_idx = 0;         // SecondTextIdx
    int second_size = 0;        // SecondTextSize
    bool editable1 = false, editable2 = false;
    // Why a box that would fit stays read-only: its area does not lie inside the
    // image, or one of its strings is longer than a line may be.
    bool outside1 = false, outside2 = false;
    bool overlong1 = false, overlong2 = false;
    std::string status;         // the status line text
    // Why each box is read-only, in one sentence; empty for an editable box.
    std::string reason1, reason2;
};

// The info step of the decode, for an identified image. Enlarges FirstTextSize
// in the configuration block where its end search says so, and sets
// SecondTextIdx and SecondTextSize.
void DecodeInfo(Image& img, InfoDecoded& out);

// Status line text for the two box modes.
const char* InfoStatusText(bool editable1, bool editable2);

// One info box at a write-back: its mode, whether it was edited, its lines.
struct InfoEdits {
    bool editable = false;
    bool changed = false;
    std::vector<BoxLine> lines;
    int code_page = 437;  // the code page the lines were encoded with
};

// Outcome of the info step of the write-back.
struct InfoWriteResult {
    bool ok = true;        // false: the write-back ends here
    int area = 0;          // the area that stopped it (1 or 2)
    SizeCheck check;
    std::string message;   // shown under "OOPS!"; empty for a silent stop
};

// Where area 1 lies: FirstTextOffset and FirstTextSize, read from the image when the
// write-back starts (a table write may land on those words; it must not move the area).
struct InfoPlace {
    int64_t offset = 0;
    int size = 0;
};
InfoPlace InfoPlaceOf(const Image& img);

// Writes edited, fitting boxes back into their areas (area 1, then area 2 with
// its tail padding), area 1 where `at` says (area 2 behind it, as decoded). Writes no
// byte outside the two areas and changes none of FirstTextOffset, FirstTextSize,
// SecondTextIdx, SecondTextSize.
InfoWriteResult WriteInfo(Image& img, const InfoEdits& box1, const InfoEdits& box2, const InfoPlace& at);
// The same with area 1 where the image's words say now.
InfoWriteResult WriteInfo(Image& img, const InfoEdits& box1, const InfoEdits& box2);

}  // namespace tarnell
