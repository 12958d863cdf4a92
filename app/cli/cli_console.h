// The console font side of tarnell-cli's font verbs, and what both sides share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/preview.h"
#include "image/image.h"

namespace tarnell::cli {

// Encodes the bitmap (points in ink on paper, each enlarged scale times; black on white
// unless told) as PNG and writes it to out. False (exit status set, reason told) when
// that fails. Colours are 0xRRGGBB.
bool WriteBitmapPng(const font::GridBitmap& bm, int scale, const std::string& out, uint32_t ink = 0x000000,
                    uint32_t paper = 0xFFFFFF);

// Reads and decodes an image file as the font command needs it. False (exit status set,
// reason told) when it cannot be read or is not a supported image.
bool LoadSupportedImage(const std::string& path, Image& img);

// tarnell-cli font IMAGE FONT.psf... --codepage N -o OUT
void ReplaceWithConsoleFonts(const std::string& imagePath, const std::vector<std::string>& fonts, int codePage,
                             const std::string& out);
// tarnell-cli preview FONT.psf --codepage N -o PNG
void PreviewConsoleFont(const std::string& fontPath, int codePage, const std::string& out, int scale);
// tarnell-cli preview --image IMAGE -o PNG [--height H]
void PreviewImageFont(const std::string& imagePath, int height, const std::string& out, int scale);

// tarnell-cli preview --image IMAGE --boot-screen -o PNG [--height 14|16]
void PreviewBootScreen(const std::string& imagePath, int height, const std::string& out, int scale);

// True when the file's name or first bytes make it a console font rather than a code page file.
bool LooksLikeConsoleFont(const std::string& path);

}  // namespace tarnell::cli
