// What a voice must be before a writer (build, add, remove) changes it,
// checked under the lock before anything is written:
// - The voice's own files (its catalogue, and everything in its .adlib
//   folder: the catalogue's backup, the build state) are regular files
//   that the tool replaces. A link in the place of one would have a writer
//   write through it onto a file it did not make (a recording, the
//   manifest, a file outside the voice), so a link, a FIFO or any other
//   kind of file there is refused by name.
// - No folder inside the voice is a mount point. The old version of a
//   voice is removed once the new one is in place, and what is mounted in
//   it is not the voice's to remove.
#ifndef ADLIB_TOOLS_VOICE_VOICE_GUARD_H
#define ADLIB_TOOLS_VOICE_VOICE_GUARD_H

#include <filesystem>
#include <string>

#include "base/result.h"

namespace adlib_tool {

// Why the voice whose real folder is `voiceReal` must not be changed as it
// stands; done when it may be (also when it does not exist yet).
Done VoiceWriteRefusal(const std::filesystem::path& voiceReal);

// Whether `relative` (a path inside a voice) is one of the voice's own
// files or inside its .adlib folder.
bool IsOwnPathOfVoice(const std::filesystem::path& relative);

// Makes a folder that the process owns writable and searchable by it
// where it is not (a read-only folder of a version being made or removed).
void AllowWritingInto(const std::filesystem::path& folder);

// Whether `folder` (a folder, or a file bound over a file) is the root of
// a mount: another file system, or a bind mount of the same one (where the
// system tells).
bool IsMountPoint(const std::filesystem::path& folder);

// The first mount point inside `folder` (not `folder` itself), a folder
// or a file; empty when there is none.
std::filesystem::path MountPointInside(const std::filesystem::path& folder);

// Removes `path` and, where it is a folder, everything in it, without ever
// crossing into another file system: a mount point at `path` or inside it
// is refused before anything is removed. Folders that the process may not
// write but owns are made writable first, so that a read-only folder of a
// version being removed goes too. Nothing there is no failure.
Done RemoveTree(const std::filesystem::path& path);

}  // namespace adlib_tool

#endif
