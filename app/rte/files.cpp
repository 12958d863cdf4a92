// Files: handles over regular-file reads.
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "app/rte/rte.h"
#include "base/files.h"

namespace {

std::map<int, int> g_files;  // handle -> descriptor
// Handles start at 1 and are not reused after closing, so a stale one is not found in the map.
int g_next = 1;
std::string g_openError;  // why the last open gave no handle

}  // namespace

int CVI_OpenFile(const char* path, int access, int /*action*/, int /*type*/) {
    g_openError.clear();
    if (!path || !*path || access != VAL_READ_ONLY) {
        // A null or empty path and any access but reading end here, before the file system is
        // touched.
        g_openError = std::string(path ? path : "") + ": cannot be opened for that";
        return -1;
    }
    const int fd = tarnell::OpenRegularForRead(path, &g_openError);
    if (fd < 0) return -1;
    g_openError.clear();
    const int h = g_next++;
    g_files[h] = fd;
    return h;
}

std::string CVI_OpenFileError() { return g_openError; }

// Returns the bytes read, which may be fewer than count. An error gives -1 even if some bytes had
// arrived.
int CVI_ReadFile(int handle, void* buffer, int count) {
    auto it = g_files.find(handle);
    if (it == g_files.end() || count < 0) return -1;
    int error = 0;
    const size_t got = tarnell::ReadFully(it->second, buffer, static_cast<size_t>(count), &error);
    return error ? -1 : static_cast<int>(got);
}

int CVI_CloseFile(int handle) {
    auto it = g_files.find(handle);
    if (it == g_files.end()) return -1;
    ::close(it->second);
    // Erasing the entry makes a second close of the same handle return -1 instead of closing a
    // descriptor since reused.
    g_files.erase(it);
    return 0;
}
