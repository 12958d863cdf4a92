// tarnell-cli: the headless companion. Each subsystem registers its verbs.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <string>

#include "image/image.h"

namespace tarnell::cli {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kNotSupported = 1;  // a file is not a supported image, or a request was refused
constexpr int kUsage = 2;         // usage error or a file that cannot be read

// Reads an image file as the open command does (0xFF fill, up to 65,536 bytes).
// Returns false with why set when the file cannot be read (not a regular file, ...).
bool LoadImageFile(const std::string& path, Image& img, std::string* why, long* fileSize = nullptr);

// The exit status the verb that ran has set.
int ExitStatus();
void SetExitStatus(int status);

void RegisterInfoVerb(CLI::App& app);    // info (identification, tables, info areas, font block)
void RegisterImageVerbs(CLI::App& app);  // set, checksum
void RegisterClockVerbs(CLI::App& app);  // pll, card clocks, card dump
void RegisterFontVerbs(CLI::App& app);   // cpi, font, preview
void RegisterConsoleFontVerbs(CLI::App& app);  // psf, export-fonts
void RegisterDiffVerb(CLI::App& app);    // diff
void RegisterCardListVerb(CLI::App& card);  // card list
// card dump --pci ADDRESS -o FILE: the card's ROM through the kernel's ROM file.
void RunCardDumpPci(const std::string& address, const std::string& out);

}  // namespace tarnell::cli
