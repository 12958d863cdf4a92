// Privileges: what the program acquires while it has them, and what it ignores from a caller
// with less privilege than the process.
#pragma once

#include <string>
#include <vector>

namespace tarnell::hw {

// Drops every capability, and the root user when the program was started through sudo;
// called once the hardware is open.
void DropPrivileges();

// True when the process holds what the card's memory and ports need (root, or the
// CAP_SYS_RAWIO capability): now, or, once DropPrivileges has run, just before it dropped them.
// A hint to start the program as root or to grant it the capability is only for a process
// without them; with them, a refusal is the kernel's.
bool HadHardwarePrivilege();

// True when the process runs with more privilege than whoever started it: the kernel marked
// it for secure execution (a file capability or a set-user-id file), or it was started
// through sudo (root, with the caller's user in SUDO_UID).
bool RunsWithMorePrivilegeThanCaller();

// Takes out of the environment every variable that would make the toolkit, or the libraries
// beneath it, load code or files from a path the caller names (plugin paths, the platform
// plugin path, style, theme, input method and generic plugins, fonts, logging rules, graphics
// drivers, ...), all of the toolkit's other variables but a few harmless ones (the platform by
// name, without its arguments, and the scaling settings), and every TARNELL_ variable (the
// panel file override, the simulated card and the other test seams). Returns the names
// taken out. For a process that RunsWithMorePrivilegeThanCaller, before anything reads them.
// It also points the user's own configuration, data, cache and state folders
// (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME) at a path that can never be
// a folder, and puts the system folders (XDG_CONFIG_DIRS, XDG_DATA_DIRS) back to their defaults,
// so the toolkit reads only the system's configuration (logging rules, ...) and writes no cache.
std::vector<std::string> IgnoreCallersPathVariables();

// The caller's own configuration folder as it was before IgnoreCallersPathVariables pointed it
// away ($XDG_CONFIG_HOME, else $HOME/.config): where the program keeps its own settings.
// Empty when the variables were not taken out.
const std::string& CallersConfigFolder();

// The first toolkit option on the command line that names a path, a plugin or a platform's
// arguments ("-platformpluginpath", "-platform NAME:ARGS", "-plugin", "-platformtheme",
// "-style", "-stylesheet", "-qwindowicon", "-icon", "-testability", "-qmljsdebugger", also
// written with "--" or "=VALUE"), as it was given; empty when there is none. Plain platform
// names, window titles and geometry, the clock words and file names are not such options. For
// a process that RunsWithMorePrivilegeThanCaller, which refuses to start with one.
std::string RefusedToolkitOption(int argc, const char* const* argv);

}  // namespace tarnell::hw
