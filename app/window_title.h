// The main window's title names what is being edited, and says so plainly when
// the card is simulated.
#pragma once

#include <string>

namespace tarnell::app {

// What the main window holds: the running card's image, an image file, or nothing.
void TitleForCardImage(bool supported);
void TitleForFile(const std::string& path, bool supported);
void TitleForCardRom(const std::string& address, bool supported);
// The file the image being edited belongs to (the one last opened or saved), "" when it came
// from the card or a card's ROM and was not saved since.
std::string ImageFilePath();
// A leading "*" while an edit is pending (unsaved).
void TitleEditPending(bool pending);
// The current title.
std::string MainWindowTitle();

// True when the card is the simulated one (TARNELL_SIMULATE is set).
bool CardIsSimulated();

}  // namespace tarnell::app
