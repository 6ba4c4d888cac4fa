// The built library as a host sees it: what it exports, and that unloading
// it really ends its catalogue, so a new load starts empty.
#include <gtest/gtest.h>

#ifdef __linux__

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "adlib.h"
#include "catalog_fixture.h"

namespace {

using adlib_test::TempDir;

// ---- The dynamic symbol table ----

struct DynamicSymbol {
    std::string name;
    unsigned binding;
    bool defined;
};

template <typename Ehdr, typename Shdr, typename Sym, unsigned char (*BindOf)(unsigned char)>
std::vector<DynamicSymbol> ReadDynamicSymbols(const std::vector<unsigned char>& image) {
    std::vector<DynamicSymbol> symbols;
    auto at = [&image](std::size_t offset, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset) throw std::runtime_error("ELF file cut off");
        return image.data() + offset;
    };
    Ehdr header;
    std::memcpy(&header, at(0, sizeof header), sizeof header);
    std::vector<Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize, sizeof(Shdr)), sizeof(Shdr));
    }
    for (const Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) continue;
        const Shdr& strings = sections.at(section.sh_link);
        const char* names = reinterpret_cast<const char*>(at(strings.sh_offset, strings.sh_size));
        for (std::size_t offset = 0; offset + sizeof(Sym) <= section.sh_size; offset += sizeof(Sym)) {
            Sym symbol;
            std::memcpy(&symbol, at(section.sh_offset + offset, sizeof symbol), sizeof symbol);
            if (symbol.st_name >= strings.sh_size) throw std::runtime_error("symbol name out of range");
            symbols.push_back({names + symbol.st_name, BindOf(symbol.st_info), symbol.st_shndx != SHN_UNDEF});
        }
    }
    return symbols;
}

unsigned char Bind32(unsigned char info) { return ELF32_ST_BIND(info); }
unsigned char Bind64(unsigned char info) { return ELF64_ST_BIND(info); }

std::vector<DynamicSymbol> ReadDynamicSymbols(const std::filesystem::path& file) {
    const std::vector<unsigned char> image = adlib_test::ReadFileBytes(file);
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        throw std::runtime_error("not an ELF file: " + file.string());
    }
    if (image[EI_CLASS] == ELFCLASS64) return ReadDynamicSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Bind64>(image);
    return ReadDynamicSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Bind32>(image);
}

TEST(ExportTable, ExactlyTheElevenFunctionsAndNoUniqueSymbol) {
    const std::vector<DynamicSymbol> symbols = ReadDynamicSymbols(ADLIB_LIBRARY_FILE);
    std::set<std::string> exported;
    for (const DynamicSymbol& symbol : symbols) {
        // A process-unique symbol would keep the library loaded for good.
        EXPECT_NE(symbol.binding, static_cast<unsigned>(STB_GNU_UNIQUE)) << symbol.name;
        const bool global = symbol.binding == STB_GLOBAL || symbol.binding == STB_WEAK ||
                            symbol.binding == STB_GNU_UNIQUE;
        if (symbol.defined && global) exported.insert(symbol.name);
    }
    const std::set<std::string> expected = {
        "ADLIB_LoadAudioItems",    "ADLIB_FreeAudioItems",     "ADLIB_GetAudioItemCount",
        "ADLIB_GetAudioItem",      "ADLIB_GetAudioItemByID",   "ADLIB_GetAudioItemByName",
        "ADLIB_GetRealName",       "ADLIB_LoadAudio",          "ADLIB_LoadAudioEx",
        "ADLIB_ClearAudio",        "ADLIB_GetAudioSegment",
    };
    EXPECT_EQ(exported, expected);
}

// ---- Unloading and loading again ----

// The test executable is linked against the library itself, so a dlopen()
// of that file would only count up the loaded copy. A copy under another
// name is a library of its own that the loader maps and unmaps.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::filesystem::path& file)
        : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() { Close(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool ok() const { return handle_ != nullptr; }
    int Close() {
        const int result = handle_ != nullptr ? dlclose(handle_) : 0;
        handle_ = nullptr;
        return result;
    }

    template <typename Function>
    Function* Get(const char* name) const {
        void* address = dlsym(handle_, name);
        if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<Function*>(address);
    }

    // The results a host sees through this copy's own functions.
    std::int32_t Count() const { return Get<decltype(ADLIB_GetAudioItemCount)>("ADLIB_GetAudioItemCount")(); }
    std::int32_t LoadItems(const std::string& directory) const {
        return Get<decltype(ADLIB_LoadAudioItems)>("ADLIB_LoadAudioItems")(directory.c_str());
    }
    void FreeItems() const { Get<decltype(ADLIB_FreeAudioItems)>("ADLIB_FreeAudioItems")(); }
    std::int32_t LoadAndClear(const std::string& name) const {
        AudioClip clip{};
        const std::int32_t result = Get<decltype(ADLIB_LoadAudio)>("ADLIB_LoadAudio")(name.c_str(), &clip, 0);
        Get<decltype(ADLIB_ClearAudio)>("ADLIB_ClearAudio")(&clip);
        return result;
    }

private:
    void* handle_;
};

bool StillMapped(const std::filesystem::path& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST(Reload, UnloadedLibraryStartsAgainEmpty) {
    TempDir dir;
    const std::filesystem::path copy = dir.path() / "libadlib-reloaded.so";
    std::filesystem::copy_file(ADLIB_LIBRARY_FILE, copy);
    adlib_test::WriteCatalog(dir, {{adlib_test::MakeRecord(1, "one", "one.wav"),
                                    adlib_test::MakeRecord(2, "two", "two.wav")}});
    const std::filesystem::path probe = adlib_test::WriteProbeFile(dir, "reload-probe.wav");

    {
        LoadedLibrary library(copy);
        ASSERT_TRUE(library.ok()) << dlerror();
        ASSERT_EQ(library.LoadItems(dir.str()), ADLIB_OK);
        ASSERT_EQ(library.Count(), 2);
        ASSERT_EQ(library.LoadAndClear("reload-probe.wav"), ADLIB_ERR_UNSUPPORTED_FORMAT);
        // Unloaded with the catalogue still loaded: the unload frees it.
        ASSERT_EQ(library.Close(), 0);
    }
    EXPECT_FALSE(StillMapped(copy));

    LoadedLibrary library(copy);
    ASSERT_TRUE(library.ok()) << dlerror();
    EXPECT_EQ(library.Count(), 0);
    AudioItemRecord item;
    EXPECT_EQ(library.Get<decltype(ADLIB_GetAudioItem)>("ADLIB_GetAudioItem")(0, &item), 0);
    // The directory is empty again: a relative name completes to itself,
    // so the probe is no longer found by its bare name, and the host path
    // (relative for the library, which knows no leading '/') opens as is.
    EXPECT_EQ(library.LoadAndClear("reload-probe.wav"), ADLIB_ERR_OPEN_FAILED);
    EXPECT_EQ(library.LoadAndClear(probe.string()), ADLIB_ERR_UNSUPPORTED_FORMAT);
    // Not loaded, so a load is not refused.
    EXPECT_EQ(library.LoadItems(dir.str()), ADLIB_OK);
    EXPECT_EQ(library.Count(), 2);
    library.FreeItems();
    EXPECT_EQ(library.Close(), 0);
    EXPECT_FALSE(StillMapped(copy));

    // The copy had a catalogue and state of its own: the library this
    // executable links saw none of it.
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
}

}  // namespace

#endif  // __linux__
