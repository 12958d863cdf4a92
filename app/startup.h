// Start-up of the program.
#pragma once

#include <string>

namespace tarnell::app {

// The version line shown in the main window.
std::string VersionLine();

// Where Tarnell.uir is: $TARNELL_UIR, beside the executable, then the installed data folder.
std::string FindPanelFile();

// Opens physical memory (and, through the clock side, the ports) while privileges
// last, then drops every privilege. Returns a one-line note of what was acquired.
std::string AcquireHardwareAndDropPrivileges();

// The whole program: command line, windows, the image at 0xC0000, the event loop.
// Returns the exit code (-1 when a window cannot be loaded).
int RunTarnell(int argc, char** argv);

}  // namespace tarnell::app
