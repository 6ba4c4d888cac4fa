// The files a fuzz target hands to the library, held in memory by the fuzz
// build's file layer, and the names by which the library opens them.
#ifndef ADLIB_FUZZ_FUZZ_FILE_H
#define ADLIB_FUZZ_FUZZ_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace adlib_fuzz {

// The folder the files are placed in. It exists only in memory.
const std::string& ScratchDirectory();

// Places bytes as `name` in the scratch folder, uncopied: they must outlive
// every load of the file. Returns its host path.
std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// Removes every placed file when the input's run ends, so that no file
// outlives the bytes it was placed from.
class PlacedFiles {
public:
    PlacedFiles() = default;
    ~PlacedFiles();
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;
};

// The host path in the library's own absolute form: two leading
// backslashes and backslash separators.
std::string LibraryName(const std::string& hostPath);

}  // namespace adlib_fuzz

#endif
