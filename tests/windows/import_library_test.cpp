// What an MSVC user's linker reads in adlib.lib: one import of code for each
// of the eleven functions, looked up in adlib.dll under its plain name, all
// for the machine this build is for. (On x86 the symbols carry the C
// convention's leading underscore and the name type drops it again.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import_library.h"
#include "pe_image.h"

namespace {

using adlib_windows_test::CoffObject;
using adlib_windows_test::ImportLibrary;
using adlib_windows_test::kOwnMachine;
using adlib_windows_test::ProgramFolder;
using adlib_windows_test::ReadImportLibrary;
using adlib_windows_test::ShortImport;

const std::vector<std::string> kExports = {
    "ADLIB_ClearAudio",        "ADLIB_FreeAudioItems",     "ADLIB_GetAudioItem",
    "ADLIB_GetAudioItemByID",  "ADLIB_GetAudioItemByName", "ADLIB_GetAudioItemCount",
    "ADLIB_GetAudioSegment",   "ADLIB_GetRealName",        "ADLIB_LoadAudio",
    "ADLIB_LoadAudioEx",       "ADLIB_LoadAudioItems",
};

TEST(ImportLibrary, ImportsTheElevenFunctionsOfTheDllByName) {
    const ImportLibrary lib = ReadImportLibrary(ProgramFolder() / "adlib.lib");
    ASSERT_TRUE(lib.valid) << lib.problem;
    std::vector<std::string> names;
    for (const ShortImport& entry : lib.imports) {
        SCOPED_TRACE(entry.symbol);
        names.push_back(entry.importName);
        EXPECT_EQ(entry.dll, ADLIB_DLL_NAME);
        EXPECT_EQ(entry.type, 0u) << "not imported as code";
        // The symbol a C caller's object refers to: the plain name on
        // x86-64, the name behind an underscore on x86.
        EXPECT_EQ(entry.symbol, (kOwnMachine == 0x14C ? "_" : "") + entry.importName);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, kExports);
}

TEST(ImportLibrary, EveryMemberIsForThisBuildsMachine) {
    const ImportLibrary lib = ReadImportLibrary(ProgramFolder() / "adlib.lib");
    ASSERT_TRUE(lib.valid) << lib.problem;
    ASSERT_FALSE(lib.imports.empty());
    for (const ShortImport& entry : lib.imports) {
        EXPECT_EQ(entry.machine, kOwnMachine) << entry.symbol;
    }
    // The import descriptor and the null thunk that close the DLL's table.
    EXPECT_FALSE(lib.objects.empty());
    for (const CoffObject& object : lib.objects) EXPECT_EQ(object.machine, kOwnMachine);
}

#if !defined(_WIN64)
// An x86 program linked by MSVC's rules (/SAFESEH, their default there)
// takes code only from objects that say they keep to safe exception
// handling. adlib.lib gives its functions as short import objects, for
// which the linker makes the thunks itself; a library whose members carry
// thunks of their own without the mark (as mingw's dlltool writes them) is
// refused.
TEST(ImportLibrary, X86ObjectsAreFitForSafeExceptionHandlerLinks) {
    const ImportLibrary lib = ReadImportLibrary(ProgramFolder() / "adlib.lib");
    ASSERT_TRUE(lib.valid) << lib.problem;
    EXPECT_EQ(lib.imports.size(), kExports.size()) << "the functions come as short imports";
    for (const CoffObject& object : lib.objects) {
        if (object.holdsCode) {
            EXPECT_TRUE(object.safeSehMark);
        }
    }
}
#endif

}  // namespace
