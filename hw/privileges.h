// Privileges: what the program acquires while it has them, and what it ignores from a caller
// with less privilege than the process.
#pragma once

#include <string>
#include <vector>

namespace tarnell::hw {

// Drops every capability, and the root user when the program was started through sudo;
// called once the hardware is open.
void DropPrivileges();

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
std::vector<std::string> IgnoreCallersPathVariables();

}  // namespace tarnell::hw
