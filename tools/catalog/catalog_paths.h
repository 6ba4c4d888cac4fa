// How a file name in a catalogue becomes the path the library opens: it is
// completed against the catalogue directory by the library's own rule
// (rules/path_rules.h; the library exports no function for it), here to
// show and guard the path. Used by the catalogue session and by every view
// of a clip, so it sits with the catalogue, which needs nothing above.
#ifndef ADLIB_TOOLS_CATALOG_CATALOG_PATHS_H
#define ADLIB_TOOLS_CATALOG_CATALOG_PATHS_H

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

}  // namespace adlib_tool

#endif
