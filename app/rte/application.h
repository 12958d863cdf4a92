// The application object and the window side of start-up, for the program's start-up code,
// which includes no Qt Widgets header itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarnell::rte {

// Makes the application object from the command line (the toolkit takes its own options out
// of it), runs body while it exists and returns what body returns.
int WithApplication(int argc, char** argv, const std::function<int()>& body);

// Names the application (name, version, desktop file name). Needs the application object.
// (Panels get their look as they load: app/rte/look.h.)
void SetApplicationNames(const std::string& name, const std::string& version, const std::string& desktopFile);

// Closing the panel's window ends the event loop as QuitUserInterface(0) does, also while
// other panels are open.
// mayClose (when given) is asked first: false keeps the window open and the loop running.
void QuitOnClose(int panel, std::function<bool()> mayClose = {});

// Each signal in which ends the event loop as QuitUserInterface(0) does: the handler only
// writes to a pipe, and the event loop quits when it reads it.
void QuitOnSignals(std::initializer_list<int> which);

// Called with the path (in the file system's encoding) of a file dropped onto the panel's
// window; only files whose names end in one of suffixes (any, when empty) are taken.
using FileDropHandler = void (*)(int panel, const std::string& path);
void SetFileDropHandler(int panel, FileDropHandler handler, const std::vector<std::string>& suffixes);

}  // namespace tarnell::rte
