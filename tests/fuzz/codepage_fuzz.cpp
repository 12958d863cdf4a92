// Sign-on text in a code page, both ways. Byte 0 of the input picks the code page (of those the
// program carries); the rest is read once as UTF-8 text typed into a box and once as the bytes of
// an info line. Text that encodes comes back from its bytes as the same text; a refusal names a
// column inside the text; bytes never hold 0; every line of bytes shows as text that encodes
// again, to bytes that show the same text.
#include <cstdint>
#include <string>

#include "font/codepage.h"
#include "tests/fixtures/check.h"

using namespace tarnell;
using tarnell::fixtures::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<int>& pages = font::KnownCodePages();
    const font::CodePageChars& cp = *font::CodePageCharacters(pages[data[0] % pages.size()]);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    // As typed text.
    const font::EncodedLine e = font::EncodeUtf8Line(cp, rest);
    Check(e.bytes.find('\0') == std::string::npos);
    Check(e.bytes.size() <= rest.size());
    if (e.column == 0) Check(font::TextToUtf8(cp, e.bytes) == rest);
    else Check(e.column >= 1 && static_cast<size_t>(e.column) <= rest.size());

    // As the bytes of a line (up to its first 0 byte, as the decode reads a string).
    const std::string line = rest.substr(0, rest.find('\0'));
    const std::string shown = font::TextToUtf8(cp, line);
    const font::EncodedLine back = font::EncodeUtf8Line(cp, shown);
    Check(back.column == 0);
    Check(back.bytes.size() == line.size());
    Check(font::TextToUtf8(cp, back.bytes) == shown);
    for (size_t i = 0; i < line.size(); ++i)
        Check(back.bytes[i] == line[i] ||
              font::TextChar(cp, static_cast<uint8_t>(back.bytes[i])) == font::TextChar(cp, static_cast<uint8_t>(line[i])));
    return 0;
}
