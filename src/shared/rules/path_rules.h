// How the library makes the paths it opens: the directory it keeps from a
// catalogue load, and a clip's file name completed against it. The tool
// shows and guards these paths by the same functions.
#ifndef ADLIB_RULES_PATH_RULES_H
#define ADLIB_RULES_PATH_RULES_H

#include <cstddef>

#include "rules/limits.h"
#include "rules/name_rules.h"

namespace adlib {

constexpr char kCatalogFileName[] = "audiocfg.dat";

// Room in the path buffer for the directory once "audiocfg.dat" and the
// NUL are behind it: 247 characters, the trailing backslash included.
constexpr std::size_t kMaxStoredDirectory = kPathBufferSize - (sizeof kCatalogFileName);
static_assert(kMaxStoredDirectory == static_cast<std::size_t>(ADLIB_MAX_DIRECTORY),
              "adlib.h states the room that the catalogue's file name leaves");

// The directory is kept with a backslash behind it: one is appended to an
// argument that does not end in one.
inline bool EndsInBackslash(const char* text, std::size_t length) { return length > 0 && text[length - 1] == '\\'; }

// True when a directory argument of `length` bytes (1 or more) fits once
// it is kept.
inline bool StoredDirectoryFits(std::size_t length, bool endsInBackslash) {
    return length + (endsInBackslash ? 0 : 1) <= kMaxStoredDirectory;
}

// True for a name that is used as a path unchanged: two leading
// backslashes, or an ASCII letter followed by a colon.
inline bool IsAbsoluteName(const char* name) {
    const auto first = static_cast<unsigned char>(name[0]);
    if (first == '\\') return name[1] == '\\';
    if (IsAsciiLetter(first)) return name[1] == ':';
    return false;
}

// What stands before `name` in the path that opens it: nothing for an
// absolute name, else the kept directory.
inline const char* CompletionBase(const char* storedDirectory, const char* name) {
    return IsAbsoluteName(name) ? "" : storedDirectory;
}

// True when a completed path of `length` bytes fits the path buffer with
// its NUL.
inline bool PathFits(std::size_t length) { return length < kPathBufferSize; }

}  // namespace adlib

#endif
