/*
 * Splits and joins paths by their slashes alone; the file system is never asked, so "." and ".."
 * stay as written.
 */
#include "base/paths.h"

namespace tarnell {

std::string FolderOf(const std::string& path, const char* whenNone) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return whenNone;
    // The part before a leading slash is empty, so the root is named outright.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace tarnell
