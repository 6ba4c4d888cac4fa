// How a clip reference becomes the file that the library opens: the
// reference resolves through ADLIB_GetRealName; the file name is then
// completed against the catalogue directory by the library's own rule,
// which the tool repeats here only to show the path (the library exports
// no function for it).
#ifndef ADLIB_TOOLS_CLIP_PATHS_H
#define ADLIB_TOOLS_CLIP_PATHS_H

#include <filesystem>
#include <optional>
#include <string>

namespace adlib_tool {

// The directory as the library keeps it: the argument with a backslash
// appended unless it ends in one; empty when no catalogue was named.
std::string StoredDirectory(const std::optional<std::string>& catalogDirectory);

// Two leading backslashes or a drive letter and colon keep the name as it
// is; any other name goes behind the stored directory.
std::string CompletePath(const std::string& storedDirectory, const std::string& fileName);

// The completed path as this host opens it (on POSIX backslashes are '/',
// and a run of separators is shown as one, as the system reads it).
std::filesystem::path HostPath(const std::string& completedPath);

struct ClipTarget {
    bool resolved = false;
    std::string fileName;       // what the reference resolved to
    std::string completedPath;  // what the library opens, backslashes and all
    std::filesystem::path hostPath;
};

ClipTarget ResolveClip(const std::string& reference, const std::string& storedDirectory);

// Empty when `hostPath` names a file; else why it does not, in words
// ("there is no such file", "it is a directory, not a file").
std::string MissingFileText(const std::filesystem::path& hostPath);

// Why a reference did not resolve, in words.
std::string UnresolvedReason(const std::string& reference, bool catalogLoaded);

}  // namespace adlib_tool

#endif
