// The catalogue lives as long as the DLL is loaded: LoadLibrary constructs
// it empty, FreeLibrary releases it, and a second LoadLibrary starts again
// with no catalogue and no directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "adlib.h"
#include "catalog_fixture.h"
#include "pe_image.h"

namespace {

using adlib_windows_test::ProgramFolder;

// A clip name that no test leaves in the current directory.
constexpr char kProbe[] = "adlib-reload-probe.wav";

// The exports of one loaded copy of the DLL.
struct LoadedLibrary {
    HMODULE module = nullptr;
    std::int32_t (ADLIB_CALL* loadAudioItems)(const char*) = nullptr;
    void (ADLIB_CALL* freeAudioItems)() = nullptr;
    std::int32_t (ADLIB_CALL* getAudioItemCount)() = nullptr;
    std::int32_t (ADLIB_CALL* loadAudio)(const char*, AudioClip*, std::int32_t) = nullptr;
    void (ADLIB_CALL* clearAudio)(AudioClip*) = nullptr;

    std::int32_t LoadAndClear(const char* name) const {
        AudioClip clip{};
        const std::int32_t result = loadAudio(name, &clip, 0);
        clearAudio(&clip);
        return result;
    }
};

template <typename Function>
void Bind(HMODULE module, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(function, nullptr) << name;
}

void Load(LoadedLibrary& library) {
    const std::wstring file = (ProgramFolder() / ADLIB_DLL_NAME).wstring();
    library.module = LoadLibraryW(file.c_str());
    ASSERT_NE(library.module, nullptr) << "LoadLibrary failed: " << GetLastError();
    Bind(library.module, "ADLIB_LoadAudioItems", library.loadAudioItems);
    Bind(library.module, "ADLIB_FreeAudioItems", library.freeAudioItems);
    Bind(library.module, "ADLIB_GetAudioItemCount", library.getAudioItemCount);
    Bind(library.module, "ADLIB_LoadAudio", library.loadAudio);
    Bind(library.module, "ADLIB_ClearAudio", library.clearAudio);
}

bool IsLoaded() { return GetModuleHandleW(ADLIB_DLL_WNAME) != nullptr; }

TEST(DllReload, FreeLibraryReleasesTheCatalogueAndALoadStartsEmpty) {
    // This program does not import the DLL, so LoadLibrary and FreeLibrary
    // alone decide whether it is in the process.
    ASSERT_FALSE(IsLoaded());

    adlib_test::TempDir dir;
    adlib_test::WriteCatalog(dir, {{adlib_test::MakeRecord(3, "three", kProbe)}, std::nullopt, {}, std::nullopt});
    // A file that opens but is no WAVE file: loading it gives
    // ADLIB_ERR_UNSUPPORTED_FORMAT, where a name that opens nothing gives
    // ADLIB_ERR_OPEN_FAILED.
    adlib_test::WriteProbeFile(dir, kProbe);

    LoadedLibrary first;
    ASSERT_NO_FATAL_FAILURE(Load(first));
    EXPECT_EQ(first.getAudioItemCount(), 0);
    EXPECT_EQ(first.LoadAndClear(kProbe), ADLIB_ERR_OPEN_FAILED);
    ASSERT_EQ(first.loadAudioItems(dir.str().c_str()), ADLIB_OK);
    EXPECT_EQ(first.getAudioItemCount(), 1);
    EXPECT_EQ(first.LoadAndClear(kProbe), ADLIB_ERR_UNSUPPORTED_FORMAT);  // found in the directory

    // Unloaded with the catalogue still loaded: the unload releases it.
    ASSERT_TRUE(FreeLibrary(first.module));
    ASSERT_FALSE(IsLoaded()) << "FreeLibrary left the DLL in the process";

    LoadedLibrary second;
    ASSERT_NO_FATAL_FAILURE(Load(second));
    EXPECT_EQ(second.getAudioItemCount(), 0);
    EXPECT_EQ(second.LoadAndClear(kProbe), ADLIB_ERR_OPEN_FAILED);  // no directory any more
    EXPECT_EQ(second.loadAudioItems(dir.str().c_str()), ADLIB_OK);  // not ADLIB_ERR_ALREADY_LOADED
    EXPECT_EQ(second.getAudioItemCount(), 1);
    second.freeAudioItems();
    ASSERT_TRUE(FreeLibrary(second.module));
    EXPECT_FALSE(IsLoaded());
}

}  // namespace
