// The main window's status bar: what the program last did ("Saved to …", "Read from the
// card", "Fonts replaced", "Clocks put back"), in place of a popup where nothing needs an
// answer. What the pointer is over shows there too, while the pointer is there.
#pragma once

#include <string>

namespace tarnell::app {

void ShowStatus(const std::string& text);
// What the status bar says the program last did.
std::string StatusText();

}  // namespace tarnell::app
