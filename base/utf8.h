// UTF-8: one character encoded, one decoded.
#pragma once

#include <cstdint>
#include <string>

namespace tarnell {

// Appends the UTF-8 bytes of c to s.
void AppendUtf8(std::string* s, char32_t c);
// Writes the UTF-8 bytes of c at p, which has room for four; returns the end of what it wrote.
char* WriteUtf8(char* p, char32_t c);

// c as UTF-8 text.
std::string Utf8Of(char32_t c);

// The UTF-8 character at p (p before end); its length in *len, or 0 (and the result 0) when the
// bytes there are no well-formed character: a stray or missing continuation byte, a character
// cut off by end, an overlong form, a surrogate or a value above U+10FFFF.
char32_t DecodeUtf8(const uint8_t* p, const uint8_t* end, int* len);

// s with U+FFFD in place of each byte that begins no well-formed character (see DecodeUtf8);
// *wasUtf8 (when given) tells whether s was UTF-8 as it stands.
std::string ValidUtf8(const std::string& s, bool* wasUtf8 = nullptr);

}  // namespace tarnell
