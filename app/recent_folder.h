// The folder of the last image opened or saved, kept in the user's settings (the toolkit's usual
// place, ~/.config/Tarnell/Tarnell.conf), so that the open dialog starts there, also in the next run.
#pragma once

#include <string>

namespace tarnell::app {

// The folder kept, or "" when none is kept or it is no folder any more.
std::string LastImageFolder();

// Keeps the folder of imagePath (a file just opened or saved).
void RememberImageFolder(const std::string& imagePath);

}  // namespace tarnell::app
