// The image commands' shared routines: the write-back from the window, the info
// box size checks and the two messages the file commands share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/info.h"
#include "image/writeback.h"

namespace tarnell::app {

// Reads the window's edits: identification words, group fields, image flag,
// selector (and whether it is shown), both info boxes with their modes and flags.
Edits ReadWindowEdits();

// Writes the window's edits into buff and fixes the checksum; shows the
// "OOPS!" message when an info area cannot be written (the sequence then ends
// before the checksum).
void SetBIOSinfo();

// The lines of an info box as bytes; a line holding a character without a code
// page 437 byte is marked unmappable.
std::vector<BoxLine> ReadBoxLines(int control);

// "I think, this isn't GeForce BIOS", then the image commands are dimmed.
void DontKnow();
// "File write error!"
void WriteError();
// Says that a chosen path is longer than the path buffer holds, and that nothing was done.
void PathTooLong(size_t length);

// Before a command that would throw away unsaved edits (open, a dropped file, Read card,
// Exit, closing the window): where any edit is pending, asks Save, Discard or Cancel. True
// when the command may go on: nothing pending, Discard, or Save that saved. what names the
// command in the question ("opening another image").
bool MayDiscardEdits(const char* what);

// Loads the image file at path as the open command does after its dialog.
void OpenImagePath(const char* path);
// Opens the bytes read from the ROM of the card at address (up to 65,536 of them) as the open
// command opens a file; the title, the image group and the status bar name the card.
void OpenCardRomBytes(const std::vector<uint8_t>& bytes, const std::string& address);
// A file dropped onto the main window: it becomes the shared path, as if chosen
// in the open dialog, and is opened.
void OpenDroppedFile(const std::string& path);

}  // namespace tarnell::app
