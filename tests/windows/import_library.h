// Reads an import library in MSVC's format (adlib.lib): an ar archive whose
// members include one short import object per imported function, holding
// the machine type, the symbol a caller's object refers to, how the name
// that the loader looks up follows from that symbol, and the DLL's name.
#ifndef ADLIB_TESTS_IMPORT_LIBRARY_H
#define ADLIB_TESTS_IMPORT_LIBRARY_H

#include <filesystem>
#include <string>
#include <vector>

namespace adlib_windows_test {

struct ShortImport {
    unsigned machine = 0;     // COFF machine type
    unsigned type = 0;        // 0 code, 1 data, 2 const
    unsigned nameType = 0;    // 0 ordinal, 1 name, 2 no prefix, 3 undecorate
    std::string symbol;       // e.g. "_ADLIB_LoadAudio" on x86, "ADLIB_LoadAudio" on x86-64
    std::string dll;          // e.g. "adlib.dll"
    std::string importName;   // the name looked up in the DLL's export table
};

struct CoffObject {
    unsigned machine = 0;       // COFF machine type
    bool holdsCode = false;     // a section of code, such as a jump thunk
    bool safeSehMark = false;   // "@feat.00" with bit 0 set: fit for /SAFESEH links
};

struct ImportLibrary {
    bool valid = false;               // an ar archive whose members could all be read
    std::string problem;              // why not, when not valid
    std::vector<ShortImport> imports; // the short import objects, in archive order
    std::vector<CoffObject> objects;  // the other members: import descriptor, thunks
};

ImportLibrary ReadImportLibrary(const std::filesystem::path& library);

}  // namespace adlib_windows_test

#endif
