// The font commands' own routines besides the callbacks (see callbacks.h).
#pragma once

#include <cstdint>
#include <string>

#include "font/console.h"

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

// What the font window's list holds: a CPI file's code pages (values: positions in
// fntbuff) or the code pages a console font family can serve (values: code page numbers).
enum class FontSource { Cpi, Console };
inline FontSource fontSource = FontSource::Cpi;

// The font dialog's further file types: console fonts, with the folder Linux keeps them in.
constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts";
constexpr const char* kConsoleFontPatterns = "*.psf;*.psf.gz;*.psfu;*.psfu.gz";

// True when the first bytes of a file are those of a console font (PSF1, PSF2 or gzip).
bool LooksLikeConsoleFont(const uint8_t* bytes, int count);
// The font command for a console font at path: reads it and its siblings, lists the code
// pages they serve, previews the best and shows the window; tells why when it cannot.
void OpenConsoleFont(const char* path);
// The console side of the list's value change.
void ChgConsoleCodePage();
// The console fonts the list's code pages are for (empty until one is chosen).
const font::FontFamily& ConsoleFamily();
// Draws the image's own font of the height the window's selector shows, and its caption.
void DrawImageFont();
// Sets the window's height selector to h (8, 14 or 16; other heights leave it).
void ShowHeight(int h);

// Shows "Unknown format of CPI file!" titled "ERROR!".
void DontKnowFntFile();

// Draws the 16 x 16 glyph grid on the font window's canvas, from glyph data at
// position glyphs in fntbuff; only glyphs wholly inside the bytes of the file read
// are drawn.
void DrawGP(int64_t glyphs, int16_t height, int16_t aspect, int16_t chars);

}  // namespace tarnell::app
