// Files: handles over regular-file reads and safe replacement writes.
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "app/rte/rte.h"
#include "image/safe_file.h"

namespace {

struct OpenFile {
    int fd = -1;                                  // reading
    std::unique_ptr<tarnell::SafeFileWriter> out; // writing
};

std::map<int, OpenFile> g_files;
int g_next = 1;

}  // namespace

int CVI_OpenFile(const char* path, int access, int action, int /*type*/) {
    if (!path || !*path) return -1;
    OpenFile f;
    if (access == VAL_READ_ONLY) {
        f.fd = tarnell::OpenRegularForRead(path, nullptr);
        if (f.fd < 0) return -1;
    } else if (access == VAL_WRITE_ONLY && action == VAL_TRUNCATE) {
        f.out = std::make_unique<tarnell::SafeFileWriter>();
        if (!f.out->open(path, nullptr)) return -1;
    } else {
        return -1;  // the program reads whole files and replaces whole files, nothing else
    }
    const int h = g_next++;
    g_files[h] = std::move(f);
    return h;
}

int CVI_ReadFile(int handle, void* buffer, int count) {
    auto it = g_files.find(handle);
    if (it == g_files.end() || it->second.fd < 0 || count < 0) return -1;
    size_t got = 0;
    auto* p = static_cast<char*>(buffer);
    while (got < static_cast<size_t>(count)) {
        const ssize_t n = ::read(it->second.fd, p + got, static_cast<size_t>(count) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int>(got);
}

int CVI_WriteFile(int handle, const void* buffer, int count) {
    auto it = g_files.find(handle);
    if (it == g_files.end() || !it->second.out || count < 0) return -1;
    return static_cast<int>(it->second.out->write(buffer, static_cast<size_t>(count)));
}

int CVI_CloseFile(int handle) {
    auto it = g_files.find(handle);
    if (it == g_files.end()) return -1;
    int result = 0;
    if (it->second.fd >= 0) ::close(it->second.fd);
    if (it->second.out && !it->second.out->commit(nullptr)) result = -1;
    g_files.erase(it);
    return result;
}
