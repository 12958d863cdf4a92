// Where the program's installed files are: the panel file and the code page files it ships.
// Each is looked for in a fixed order; the first that exists is used.
#pragma once

#include <string>
#include <vector>

namespace tarnell::app {

// Tarnell.uir: $TARNELL_UIR, beside the executable (the build tree), <prefix>/share/tarnell
// of the prefix the executable is installed in (<prefix>/bin), then the data folder of the
// prefix the build was configured for.
std::vector<std::string> PanelFileCandidates();

// The folder of the shipped code page files: $TARNELL_CPI_DIR, "cpi" beside the executable
// (the build tree), <prefix>/share/tarnell/cpi, then the configured data folder's cpi.
// A set $TARNELL_CPI_DIR is the only candidate.
std::vector<std::string> CpiFolderCandidates();

// The first of the code page folders that exists, or "" when none does.
std::string FindCpiFolder();

// The folder the executable is in ("." when it cannot be told).
std::string ExecutableFolder();

bool IsReadableFile(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace tarnell::app
