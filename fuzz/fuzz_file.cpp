#include "fuzz_file.h"

#include "platform/memory_files.h"

namespace adlib_fuzz {

const std::string& ScratchDirectory() {
    static const std::string directory = "/adlib-fuzz";
    return directory;
}

std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDirectory() + "/" + name;
    adlib::memory_files::Place(path.c_str(), data, size);
    return path;
}

PlacedFiles::~PlacedFiles() { adlib::memory_files::RemoveAll(); }

std::string LibraryName(const std::string& hostPath) {
    std::string name = "\\" + hostPath;
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
}

}  // namespace adlib_fuzz

// A "fmt " size or data size may claim gigabytes, and the library asks the
// heap for such a block as stated. Here, as on a host with little memory,
// the heap refuses any block over 32 MiB and the library must answer
// ADLIB_ERR_NO_MEMORY; without this the fuzzer would stop at the first
// large request. The limit is low because every large block costs the
// sanitizer a fill of its shadow on allocation and on release, which
// would take most of the run; smaller blocks take the same paths.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=32";
}
