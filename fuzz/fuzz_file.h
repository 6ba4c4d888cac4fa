// The one scratch file a fuzz target writes each input into, and the
// name by which the library opens it.
#ifndef ADLIB_FUZZ_FUZZ_FILE_H
#define ADLIB_FUZZ_FUZZ_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace adlib_fuzz {

// A private directory for this process, made on first use.
const std::string& ScratchDirectory();

// Writes bytes to `name` in the scratch directory; returns its host path.
std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// The host path in the library's own absolute form: two leading
// backslashes and backslash separators.
std::string LibraryName(const std::string& hostPath);

}  // namespace adlib_fuzz

#endif
