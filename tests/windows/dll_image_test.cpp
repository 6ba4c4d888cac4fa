// What adlib.dll shows the Windows loader: exactly the eleven ADLIB_ names
// in its export table, undecorated on x86 as on x86-64, code for the
// machine of the program that loads it, and no DLL but the system's
// KERNEL32 and C runtime among its imports, since the compiler's runtime is
// linked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pe_image.h"

namespace {

using adlib_windows_test::PeDirectories;
using adlib_windows_test::ProgramFolder;
using adlib_windows_test::ReadPeDirectories;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The runtime DLLs of mingw-w64's gcc; a binary that imports one of them
// does not run on a machine without the toolchain.
std::vector<std::string> ToolchainRuntimeImports(const PeDirectories& image) {
    std::vector<std::string> found;
    for (const std::string& dll : image.importedDlls) {
        const std::string name = Lower(dll);
        if (name.rfind("libstdc++", 0) == 0 || name.rfind("libgcc", 0) == 0 ||
            name.rfind("libwinpthread", 0) == 0) {
            found.push_back(dll);
        }
    }
    return found;
}

TEST(DllImage, ExportsExactlyTheElevenFunctionsByName) {
    const PeDirectories dll = ReadPeDirectories(ProgramFolder() / ADLIB_DLL_NAME);
    ASSERT_TRUE(dll.valid) << dll.problem;
    const std::vector<std::string> expected = {
        "ADLIB_ClearAudio",        "ADLIB_FreeAudioItems",     "ADLIB_GetAudioItem",
        "ADLIB_GetAudioItemByID",  "ADLIB_GetAudioItemByName", "ADLIB_GetAudioItemCount",
        "ADLIB_GetAudioSegment",   "ADLIB_GetRealName",        "ADLIB_LoadAudio",
        "ADLIB_LoadAudioEx",       "ADLIB_LoadAudioItems",
    };
    std::vector<std::string> names = dll.exportedNames;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(dll.exportsByOrdinalOnly.empty()) << "exports without a name, by ordinal: "
                                                  << testing::PrintToString(dll.exportsByOrdinalOnly);
}

TEST(DllImage, IsForTheMachineOfItsCallersAndImportsOnlyTheSystemsDlls) {
    const PeDirectories dll = ReadPeDirectories(ProgramFolder() / ADLIB_DLL_NAME);
    ASSERT_TRUE(dll.valid) << dll.problem;
    EXPECT_EQ(dll.machine, adlib_windows_test::kOwnMachine);
    std::vector<std::string> imports;
    for (const std::string& name : dll.importedDlls) imports.push_back(Lower(name));
    std::sort(imports.begin(), imports.end());
    EXPECT_EQ(imports, (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

TEST(DllImage, DllAndProgramsCarryTheirOwnRuntime) {
    const std::vector<std::string> images = {ADLIB_DLL_NAME, ADLIB_TEST_PROGRAM_NAME};
    for (const std::string& file : images) {
        SCOPED_TRACE(file);
        const PeDirectories image = ReadPeDirectories(ProgramFolder() / file);
        ASSERT_TRUE(image.valid) << image.problem;
        EXPECT_FALSE(image.importedDlls.empty());
        EXPECT_TRUE(ToolchainRuntimeImports(image).empty())
            << testing::PrintToString(ToolchainRuntimeImports(image));
    }
}

}  // namespace
