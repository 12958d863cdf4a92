// The sign-on text around its two boxes: the code page the boxes show and take their
// text in, the byte counters under them, and the boot screen window.
#pragma once

#include <string>
#include <vector>

#include "font/cpi.h"

namespace tarnell::app {

// The code page the info boxes show and take their text in: 437 until the user or a font
// replacement chooses another.
int TextCodePage();
// Fills the selector with the code pages a console font can be mapped to and those of the
// CPI file read last that the program carries, keeping the one selected (which stays offered).
void FillTextCodePages();
// The code pages of the CPI file read last (its list entries), for the selector and for
// the replacement from one of them.
void RememberCpiCodePages(const std::vector<font::CpiEntry>& entries);
// As at the start of a run: no CPI file read.
void ForgetCpiCodePages();
// The code page of the CPI list entry with this list value, or -1.
int CpiCodePageOf(int listValue);
// After the fonts were replaced from code page codePage: the selector moves to it and the
// window says so. Returns the sentence for the replacement's message ("" when the
// selector stays).
std::string FollowFontCodePage(int codePage);

// "41 of 64 bytes": what the text of each box takes of its area (empty without an area).
std::string ByteCountText(int used, int limit);
// The counters and the boot screen, after the boxes, the image or its fonts changed.
void RefreshSignOnText();

}  // namespace tarnell::app
