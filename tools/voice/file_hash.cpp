#include "voice/file_hash.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <xxhash.h>

#include "base/input_file.h"

namespace adlib_tool {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct StateFreer {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

}  // namespace

std::optional<std::string> HashFile(const std::filesystem::path& file) {
    const Result<std::FILE*> opened = OpenRegularFile(file);
    if (!opened.ok()) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> in(opened.value());
    std::unique_ptr<XXH3_state_t, StateFreer> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) return std::nullopt;
    std::vector<unsigned char> block(1 << 16);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0) XXH3_128bits_update(state.get(), block.data(), got);
        if (got < block.size()) break;
    }
    if (std::ferror(in.get())) return std::nullopt;
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : canonical.digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

}  // namespace adlib_tool
