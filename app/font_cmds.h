// The font commands' own routines besides the callbacks (see callbacks.h).
#pragma once

#include <cstdint>
#include <string>

namespace tarnell::app {

// The default file specification of the font command's file dialog.
constexpr const char* kDefaultCpiFileSpec = "C:\\WINDOWS\\COMMAND\\Ega3.cpi";

// The folder the font command's file dialog starts in: the folder of the code page file
// chosen last in this run while it is there; else "" with the default file specification
// when that file exists; else the shipped code page files (FindCpiFolder); "" (the current
// folder) when none of them is there.
std::string CpiDialogFolder();
// Forgets the folder chosen last (as at the start of a run).
void ForgetChosenCpiFolder();

// Messages of the font window's OK when there is nothing it may work on.
constexpr const char* kNoImageMessage = "No supported BIOS image is loaded: open one before replacing its fonts!";
constexpr const char* kNoCodePageMessage = "No code page is selected: choose a CPI file with EGA code pages first!";

// Shows "Unknown format of CPI file!" titled "ERROR!".
void DontKnowFntFile();

// Draws the 16 x 16 glyph grid on the font window's canvas, from glyph data at
// position glyphs in fntbuff; only glyphs wholly inside the bytes of the file read
// are drawn.
void DrawGP(int64_t glyphs, int16_t height, int16_t aspect, int16_t chars);

}  // namespace tarnell::app
