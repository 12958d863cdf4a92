// Start-up of the program.
#pragma once

#include <functional>
#include <string>

namespace tarnell::app {

// The version line shown in the main window.
std::string VersionLine();

// Where Tarnell.uir is: $TARNELL_UIR, beside the executable, then the installed data folder.
std::string FindPanelFile();

// Opens physical memory (and, through the clock side, the ports) while privileges
// last, then drops every privilege. Returns a one-line note of what was acquired.
std::string AcquireHardwareAndDropPrivileges();

// Names the application and gives it its look (a style sheet over the platform style),
// once the application object exists.
void SetUpApplication();

// Start-up once the application object exists and the hardware is acquired: the command
// line, both windows, the version line, the image at 0xC0000, the clock start.
// Returns -1 when a window cannot be loaded, 1 when the program has done its work
// (clocks programmed from the command line), 0 when the main window is to be shown.
int StartUp(int argc, char** argv);

// The whole program: command line, windows, the image at 0xC0000, the event loop.
// Returns the exit code (-1 when a window cannot be loaded). whenShown, when given, runs once
// the main window is shown, just before the event loop starts (tests drive the window from it).
int RunTarnell(int argc, char** argv, const std::function<void()>& whenShown = {});

}  // namespace tarnell::app
