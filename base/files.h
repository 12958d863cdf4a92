// Reading files: only regular files (a folder, FIFO or device is refused at once, never
// waited on), read whole up to a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnell {

// Opens path for reading. Returns a descriptor, or -1 with why set (when why is given).
int OpenRegularForRead(const std::string& path, std::string* why);

// Reads from fd until count bytes are in, the file ends or a read fails (an interrupted read is
// made again): from the file's position, or from offset on when offset is 0 or more (the
// position then stays). Returns the count read; *error (when given) gets the failed read's
// errno, or 0.
size_t ReadFully(int fd, void* buffer, size_t count, int* error = nullptr, long long offset = -1);

// Reads up to max bytes of a regular file. Returns false with why set when the
// file cannot be opened or read.
bool ReadFileBytes(const std::string& path, size_t max, std::vector<uint8_t>* out, std::string* why,
                   long long* fileSize = nullptr);
// The same into the caller's max bytes at buffer: *got (when given) gets the count read. Once
// the file is open, and only then, the buffer is first set to fill (when 0..255); the bytes past
// those read keep it. After a failed read the buffer may hold part of the file. *fileSize is set
// once the file is open, whether or not the read then fails.
bool ReadFileInto(const std::string& path, uint8_t* buffer, size_t max, size_t* got, std::string* why,
                  long long* fileSize = nullptr, int fill = -1);

// Writes all count bytes to fd from where it stands (an interrupted or short write goes on).
// False with why set to "NAME: reason" when a write fails.
bool WriteFully(int fd, const void* data, size_t count, const std::string& name, std::string* why);

// Gives each closed standard descriptor (0, 1, 2) /dev/null, opened so that it cannot be used
// (standard input for writing, the outputs for reading): reading or printing there still fails as
// on a closed descriptor, but no file the program opens later takes the number, so nothing meant
// for standard output lands in a file being written. Called first thing in main.
void OccupyClosedStandardDescriptors();

}  // namespace tarnell
