// Content hashes of files, for telling whether a recording or a clip
// changed since the last build: XXH3 with 128 bits (libxxhash), shown as
// 32 lower-case hex digits. Not a cryptographic hash: it tells changed
// from unchanged, it does not guard against someone forging a collision.
#ifndef ADLIB_TOOLS_VOICE_FILE_HASH_H
#define ADLIB_TOOLS_VOICE_FILE_HASH_H

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "voice/build_state.h"

namespace adlib_tool {

// The hash of the file's bytes; none when it cannot be read.
std::optional<std::string> HashFile(const std::filesystem::path& file);

// The hash of bytes in memory: HashFile's of a file that holds them.
std::string HashBytes(const void* bytes, std::size_t count);

// A file's bytes read whole, kept by a build worker from one recording to
// the next so that its memory is reused.
class HeldFile {
public:
    const unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

    // Reads `file` whole when it is a regular file of at most `limit`
    // bytes, and gives its stamp as it was opened (StampOf's). None when it
    // is not, or cannot be read: the caller then takes the file by its
    // path, which says why.
    std::optional<FileStamp> Read(const std::filesystem::path& file, std::size_t limit);

private:
    std::unique_ptr<unsigned char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace adlib_tool

#endif
