// Where the voice builder's commands may write or delete. A catalogue's
// file name is outside input, and a voice's folder may hold links, so every
// path that build, add or remove writes or deletes is first resolved to its
// real location: it must lie inside the voice folder's real path and must
// not be one of the voice's own files (compared by identity, not by name).
// Files that a run reads (recordings, the manifest) are compared by
// identity too, so no clip is ever written over one of them.
#ifndef ADLIB_TOOLS_VOICE_VOICE_PATHS_H
#define ADLIB_TOOLS_VOICE_VOICE_PATHS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "voice/file_status.h"

namespace adlib_tool {

// The identity of what `file` names, links followed; none when it does
// not exist (or the system has no inodes).
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file);

// Two paths are one file: the same identity when the first exists, else
// the same real path.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A clip file name placed in a voice: where it really lies.
struct VoicePath {
    std::filesystem::path relative;   // its real location, relative to the voice's real folder
    std::filesystem::path real;       // its real location, absolute
    std::optional<FileStatus> status;  // what lies there, when anything does (links followed)
};

// The tool's own files of the voice whose real folder is `voiceReal` (the
// catalogue, its backup, the build files) and the folders that hold only
// them: worked out once for every clip of a build.
struct OwnFilesOfVoice {
    std::filesystem::path voiceReal;
    bool voiceRealNormal = false;  // already in normal form (as a real path is)
    std::vector<std::filesystem::path> files;
    std::vector<std::string> filesFolded;  // the same, ASCII letters in lower case
    std::vector<std::filesystem::path> folders;
};
OwnFilesOfVoice OwnFilesOf(const std::filesystem::path& voiceReal);

// Resolves `fileName` (the catalogue's notation, already free of "..",
// drives and leading separators) inside the voice whose real folder is
// `voiceReal`, every link on the way followed. Refused, with a message
// naming the link that leads there, when the real location lies outside
// the voice or is one of the voice's own files.
Result<VoicePath> ResolveInVoice(const std::filesystem::path& voiceReal, const std::string& fileName);
Result<VoicePath> ResolveInVoice(const OwnFilesOfVoice& own, const std::string& fileName);

// Whether `real` (an absolute real path) is one of the tool's own files
// of the voice `voiceReal`: the catalogue, its backup, the build files.
// `status` is the look at `real` where it was taken already.
bool IsOwnFileOfVoice(const std::filesystem::path& voiceReal, const std::filesystem::path& real);
bool IsOwnFileOfVoice(const OwnFilesOfVoice& own, const std::filesystem::path& real,
                      const std::optional<FileStatus>& status);

}  // namespace adlib_tool

#endif
