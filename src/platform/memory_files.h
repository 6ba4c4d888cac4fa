// Control of the file layer over memory that the fuzz build of the library
// uses in place of the host's files (file_access_memory.cpp): a fuzz target
// places its input here under a path, and the library opens, sizes, seeks
// and reads it as it would a regular file, with no disk in between.
// Fuzz-only: the shipped library has neither.
#ifndef ADLIB_PLATFORM_MEMORY_FILES_H
#define ADLIB_PLATFORM_MEMORY_FILES_H

#include <cstddef>
#include <cstdint>

namespace adlib {
namespace memory_files {

// Places the bytes as the file at `path` (a host path: '/' separators),
// replacing what was there. The bytes are not copied: they must stay as
// they are while the file is placed and while a stream over it is open.
void Place(const char* path, const std::uint8_t* data, std::size_t size);

// Removes every file.
void RemoveAll();

}  // namespace memory_files
}  // namespace adlib

#endif
