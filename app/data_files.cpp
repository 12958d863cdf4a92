/*
 * Builds ordered lists of paths from the environment and the executable's location; the code page
 * folder is also picked here, while the panel candidates are returned unchecked.
 */
#include "app/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/paths.h"

namespace tarnell::app {

namespace {

// name beside the executable, in the install prefix's data folder, in the configured one.
std::vector<std::string> Installed(const std::string& name) {
    const std::string exe = ExecutableFolder();
    // With the executable in /usr/bin, the second path lies under /usr/share/tarnell.
    return {JoinPath(exe, name), JoinPath(FolderOf(exe), "share/tarnell/" + name), JoinPath(TARNELL_DATA_DIR, name)};
}

}  // namespace

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return FolderOf(buf);
}

bool IsReadableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> PanelFileCandidates() {
    std::vector<std::string> c;
    if (const char* env = std::getenv("TARNELL_UIR"); env && *env) c.push_back(env);
    for (std::string& p : Installed("Tarnell.uir")) c.push_back(std::move(p));
    return c;
}

std::vector<std::string> CpiFolderCandidates() {
    // When the variable is set but names no folder, FindCpiFolder returns "" even if an installed
    // cpi folder exists.
    if (const char* env = std::getenv("TARNELL_CPI_DIR"); env && *env) return {env};
    return Installed("cpi");
}

std::string FindCpiFolder() {
    for (const std::string& f : CpiFolderCandidates())
        if (IsFolder(f)) return f;
    return "";
}

}  // namespace tarnell::app
