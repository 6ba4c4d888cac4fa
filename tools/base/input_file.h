// Reading the files the tool takes as input (listings, manifests,
// catalogues, the build state): only regular files, opened without waiting
// for a FIFO's writer, and never more than a limit that no real input
// comes near, so that a device such as /dev/zero named as a manifest ends
// in a message instead of filling memory.
#ifndef ADLIB_TOOLS_BASE_INPUT_FILE_H
#define ADLIB_TOOLS_BASE_INPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace adlib_tool {

// Listings and manifests: 65,535 item lines of 1 KiB each, comments aside.
// A real manifest of that many items takes a few MiB.
constexpr std::uint64_t kTextInputLimit = std::uint64_t{64} << 20;
// Catalogues: 65,535 records take 19,005,152 bytes; the rest is room for
// trailing bytes, which the library ignores.
constexpr std::uint64_t kCatalogInputLimit = std::uint64_t{64} << 20;

// Done for a regular file (links followed); otherwise why `file` is none,
// in words: "there is no such file", "it is a directory, not a file",
// "it is a FIFO, not a file", "it is a device, not a file" and the like.
Done CheckRegularFile(const std::filesystem::path& file);

// Opens `file` for reading in binary mode if it is a regular file, without
// waiting for a writer where it is a FIFO; the caller closes it. Fails
// with why, in the words above, otherwise.
Result<std::FILE*> OpenRegularFile(const std::filesystem::path& file);

// The whole regular file `file`; or why not ("it is a FIFO, not a file",
// "it holds 70000000 bytes; a manifest may hold at most 67108864 bytes (64
// MiB)", ...). `what` names the input in that message ("manifest",
// "listing", "catalogue").
Result<std::string> ReadInputFile(const std::filesystem::path& file, std::uint64_t limit, const char* what);

// `stream` (standard input) read to its end, failing with a message when
// more than `limit` bytes arrive.
Result<std::string> ReadInputStream(std::FILE* stream, std::uint64_t limit, const char* what);

}  // namespace adlib_tool

#endif
