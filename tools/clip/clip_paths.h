// How a clip reference becomes the file that the library opens: the
// reference resolves through ADLIB_GetRealName; the file name is then
// completed against the catalogue directory (catalog/catalog_paths.h).
#ifndef ADLIB_TOOLS_CLIP_CLIP_PATHS_H
#define ADLIB_TOOLS_CLIP_CLIP_PATHS_H

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "catalog/catalog_paths.h"

namespace adlib_tool {

struct ClipTarget {
    bool resolved = false;
    std::string fileName;       // what the reference resolved to
    std::string completedPath;  // what the library opens, backslashes and all
    std::filesystem::path hostPath;
};

ClipTarget ResolveClip(const std::string& reference, const std::string& storedDirectory);

// Done when `hostPath` names a file; else why it does not, in words
// ("there is no such file", "it is a directory, not a file").
Done CheckFilePresent(const std::filesystem::path& hostPath);

// How messages name a reference and the file it opens: "REF (PATH)", or
// "REF" alone when the reference is that path as written.
std::string ReferenceAndFile(const std::string& reference, const std::filesystem::path& hostPath);

// Why a reference did not resolve, in words.
std::string UnresolvedReason(const std::string& reference, bool catalogLoaded);

}  // namespace adlib_tool

#endif
