// The application object and the window side of start-up, for the program's start-up code,
// which includes no Qt Widgets header itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnell::rte {

// Makes the application object from the command line (the toolkit takes its own options out
// of it), runs body while it exists and returns what body returns.
int WithApplication(int argc, char** argv, const std::function<int()>& body);

// An exception that leaves an event handler is handed to handler (with its text), which ends
// the program, instead of unwinding through the toolkit (which cannot take it: its dialogs'
// event loops are left dangling). Without a handler the program aborts.
void OnEscapedException(void (*handler)(const char* what));

// Names the application (name, version, desktop file name). Needs the application object.
// (Panels get their look as they load: app/rte/look.h.)
void SetApplicationNames(const std::string& name, const std::string& version, const std::string& desktopFile);

// Closing the panel's window ends the event loop as QuitUserInterface(0) does, also while
// other panels are open.
// mayClose (when given) is asked first: false keeps the window open and the loop running.
void QuitOnClose(int panel, std::function<bool()> mayClose = {});

// A pipe whose read end the event loop watches: a byte written to the returned descriptor (a
// signal handler may write it: write is async-signal-safe) ends the event loop as
// QuitUserInterface(0) does. The first byte other than 0 read from it is kept in QuitByte.
int QuitOnPipeByte();
int QuitByte();

// Called with the path (in the file system's encoding) of a file dropped onto the panel's
// window; only files whose names end in one of suffixes (any, when empty) are taken.
using FileDropHandler = void (*)(int panel, const std::string& path);
void SetFileDropHandler(int panel, FileDropHandler handler, const std::vector<std::string>& suffixes);

}  // namespace tarnell::rte
