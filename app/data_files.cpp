#include "app/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tarnell::app {

namespace {

std::string Parent(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// name beside the executable, in the install prefix's data folder, in the configured one.
std::vector<std::string> Installed(const std::string& name) {
    const std::string exe = ExecutableFolder();
    return {Join(exe, name), Join(Parent(exe), "share/tarnell/" + name), Join(TARNELL_DATA_DIR, name)};
}

}  // namespace

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return Parent(buf);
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
    if (const char* env = std::getenv("TARNELL_CPI_DIR"); env && *env) return {env};
    return Installed("cpi");
}

std::string FindCpiFolder() {
    for (const std::string& f : CpiFolderCandidates())
        if (IsFolder(f)) return f;
    return "";
}

}  // namespace tarnell::app
