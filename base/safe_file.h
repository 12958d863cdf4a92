// Replacing files without losing what was there (reading them: base/files.h).
//
// A target the user may not write is refused before anything
// changes. Writing goes to a temporary file in the target's folder, which replaces
// the target only when every byte was written and flushed to disk; a symbolic link
// as the target stays a link and the file it points to is replaced; the replaced
// file's owner, group, permissions, access control list and extended attributes are
// kept, and a new file gets what a shell's redirection would give it.
//
// Links are followed as the kernel follows them when protected links are on: a link in
// a sticky folder anyone may write (/tmp) is followed only when it belongs to the one
// saving or to the folder's owner. The folder found at the end is held open, and the
// file in it is reached through that folder without following a link, so a link put
// in its place meanwhile is never followed.
//
// The temporary file has no name while it is written (where the file system can make
// such a file, as ext4, xfs, btrfs and tmpfs can): a save ended by any signal, SIGKILL
// included, leaves nothing behind. The name it gets for the last step, and the named
// temporary file of other file systems, exist only while the signals that end a program
// are held (base/signal_hold.h), so SIGINT, SIGTERM or SIGHUP then act once it is gone.
//
// Where replacing would lose what a plain write keeps (the folder takes no new file, the
// target has other hard links, its owner, group, permissions or an extended attribute
// cannot be given to a new file), the target is written in place instead, but only
// after the space for every byte is reserved: a full disk or a file-size limit then
// refuses before the first byte changes.
//
// A file of the kernel's own file systems (proc, sysfs, ...) stands for the kernel's state and is
// refused, as is a new file in their folders. A link of the process table (/dev/stdout leads to
// /proc/self/fd/1) is followed to the open file it stands for: a regular file only, and only while
// the link's text still names it.
//
// Every reason a save gives starts with the path as the caller gave it, once.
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

    // The temporary file has no name until commit (known after open; false in place).
    bool unnamed() const { return unnamed_; }

private:
    bool commitInPlace();
    bool commitReplacement();
    void close();

    int fd_ = -1, dir_ = -1;  // the file written; the target's folder (held open)
    bool failed_ = false, inPlace_ = false, unnamed_ = false, exists_ = false;
    std::string shown_, name_, temp_, error_;  // the path as given; the name in dir_; a temporary name
    std::vector<uint8_t> pending_;  // in place: the bytes, written at commit
    struct Hold;
    Hold* hold_ = nullptr;  // the signals held while a named temporary file exists
};

// For tests: whether open may make an unnamed temporary file (true unless told otherwise).
void AllowUnnamedTemporaryFiles(bool allow);

// Writes bytes to path through a SafeFileWriter. False with why set on failure.
bool WriteFileSafely(const std::string& path, const uint8_t* data, size_t count, std::string* why);

}  // namespace tarnell
