// Content hashes of files, for telling whether a recording or a clip
// changed since the last build: XXH3 with 128 bits (libxxhash), shown as
// 32 lower-case hex digits. Not a cryptographic hash: it tells changed
// from unchanged, it does not guard against someone forging a collision.
#ifndef ADLIB_TOOLS_VOICE_FILE_HASH_H
#define ADLIB_TOOLS_VOICE_FILE_HASH_H

#include <filesystem>
#include <optional>
#include <string>

namespace adlib_tool {

// The hash of the file's bytes; none when it cannot be read.
std::optional<std::string> HashFile(const std::filesystem::path& file);

}  // namespace adlib_tool

#endif
