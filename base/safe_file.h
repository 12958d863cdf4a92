// Replacing files without losing what was there (reading them: base/files.h).
//
// A target the user may not write is refused before anything
// changes. Writing goes to a temporary file in the target's folder, which replaces
// the target only when every byte was written and flushed to disk; a symbolic link
// as the target stays a link and the file it points to is replaced; the replaced
// file's owner, group and permissions are kept.
//
// Where that would lose what a plain write keeps (the folder takes no new file, the
// target has other hard links, or its owner or group cannot be given to a new file),
// the target is written in place instead, but only after the space for every byte is
// reserved: a full disk or a file-size limit then refuses before the first byte
// changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"  // the reading side: OpenRegularForRead, ReadFileBytes

namespace tarnell {

class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();  // an uncommitted writer removes its temporary file
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Prepares to replace path. False with why set when the target cannot be written
    // (a folder, a folder without write permission, ...).
    bool open(const std::string& path, std::string* why);
    // Appends bytes; returns the count written. A short write marks the writer failed.
    long write(const void* data, size_t count);
    // Flushes and puts the file in place. False (with why) when anything failed; the old
    // file is then as it was and the temporary file is gone.
    bool commit(std::string* why);
    // Drops the temporary file.
    void abort();
    bool failed() const { return failed_; }
    // The target is written in place (known after open).
    bool inPlace() const { return inPlace_; }

private:
    bool commitInPlace();

    int fd_ = -1;
    bool failed_ = false, inPlace_ = false;
    std::string target_, temp_, error_;
    std::vector<uint8_t> pending_;  // in place: the bytes, written at commit
};

// Writes bytes to path through a SafeFileWriter. False with why set on failure.
bool WriteFileSafely(const std::string& path, const uint8_t* data, size_t count, std::string* why);

}  // namespace tarnell
