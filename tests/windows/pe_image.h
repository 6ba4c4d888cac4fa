// Reads the names that a PE image (a DLL or an EXE) exports and the DLLs it
// imports from, straight from the file's export and import directories, so
// a test sees what the Windows loader sees.
#ifndef ADLIB_TESTS_PE_IMAGE_H
#define ADLIB_TESTS_PE_IMAGE_H

#include <filesystem>
#include <string>
#include <vector>

namespace adlib_windows_test {

struct PeDirectories {
    bool valid = false;       // a PE32 or PE32+ image whose directories could be read
    std::string problem;      // why not, when not valid
    unsigned machine = 0;     // COFF machine type: 0x14C x86, 0x8664 x86-64
    std::vector<std::string> exportedNames;  // in the table's (sorted) order
    std::vector<std::string> importedDlls;   // as written in the image
    std::vector<std::string> exportsByOrdinalOnly;  // ordinals with no name, as text
};

PeDirectories ReadPeDirectories(const std::filesystem::path& image);

// The COFF machine type of the code this program runs as.
constexpr unsigned kOwnMachine =
#if defined(_WIN64)
    0x8664;
#else
    0x14C;
#endif

// The folder of the running program, where Windows looks for its DLLs first.
std::filesystem::path ProgramFolder();

}  // namespace adlib_windows_test

#endif
