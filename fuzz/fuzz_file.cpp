#include "fuzz_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace adlib_fuzz {

namespace {

// Kept in a plain array so that the removal at exit never meets a string
// that static destruction has already ended.
char scratchDirectory[4096];

void RemoveScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory, ignored);
}

}  // namespace

const std::string& ScratchDirectory() {
    static const std::string directory = [] {
        const std::string pattern = (std::filesystem::temp_directory_path() / "adlib-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof scratchDirectory) std::abort();
        std::memcpy(scratchDirectory, pattern.c_str(), pattern.size() + 1);
        if (mkdtemp(scratchDirectory) == nullptr) std::abort();
        std::atexit(RemoveScratchDirectory);
        return std::string(scratchDirectory);
    }();
    return directory;
}

std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDirectory() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return path;
}

std::string LibraryName(const std::string& hostPath) {
    std::string name = "\\" + hostPath;
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
}

}  // namespace adlib_fuzz

// A "fmt " size or data size may claim gigabytes, and the library asks the
// heap for such a block as stated. Here, as on a host with little memory,
// the heap refuses it and the library must answer ADLIB_ERR_NO_MEMORY;
// without this the fuzzer would stop at the first large request.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=512";
}
