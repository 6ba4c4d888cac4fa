// Host layer below the library: every file the library reads is opened,
// sized and skipped through here, so the rest of the code keeps the
// backslash-separated path strings of the catalogue exactly as stored.
#ifndef ADLIB_PLATFORM_FILE_ACCESS_H
#define ADLIB_PLATFORM_FILE_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace adlib {

// Opens path for reading in binary mode, with no restriction on other
// readers or writers. On a POSIX host every backslash becomes '/'; on
// Windows the path is passed unchanged. Returns null when the open fails
// or the path names anything but a regular file (a disk file on Windows):
// a directory, a FIFO, a device. The open never waits for a FIFO's writer.
std::FILE* OpenFileForReading(const char* path);

// Reads up to `bytes` bytes at the position into out; returns how many
// arrived (fewer at the end of the file or on a read error).
std::size_t ReadBytes(std::FILE* file, void* out, std::size_t bytes);

// Moves the position forward by exactly `bytes`, counted from the current
// position, with a 64-bit seek so that sizes of 2^31 and more never turn
// into a backward move. A target beyond the end is allowed: the next read
// then meets the end of the file.
void SkipForward(std::FILE* file, std::uint32_t bytes);

// Bytes of an open file from the position to its end, leaving the
// position as it was; -1 when the host cannot tell.
std::int64_t BytesAhead(std::FILE* file);

// Size of an open file in bytes, leaving the position at the start;
// -1 when the host cannot tell it.
std::int64_t MeasureFileSize(std::FILE* file);

}  // namespace adlib

#endif
