// A voice is replaced whole or not at all. The next version of a voice is
// made in a staging folder beside it, in its parent (so on the same file
// system): every file of the current voice hard-linked into it (copied
// where links fail), the changes written there as new files, the whole
// synced, and then swapped into place by one atomic exchange of the two
// folders (Linux: renameat2 with RENAME_EXCHANGE). An engine that loads
// the catalogue meanwhile reads the old version's or the new one's, whole
// (it opens each clip by path when it loads it, so one that keeps a
// catalogue across the swap loads it again: docs/embedding.md), and a run
// that fails, is interrupted or killed leaves the voice as it
// was; what it leaves is the staging folder, which the next run of build,
// add or remove resumes from or sweeps.
//
// Beside a voice NAME in its parent folder:
//   .NAME.adlib-staging   the next version while it is made
//   .NAME.adlib-lock      the lock of every writer of the voice (BuildLock)
//   .NAME.adlib-old       only where the exchange falls back to two renames
// (for a NAME too long for these to fit in a file name, NAME is cut short
// and a hash of the whole of it follows: ".NAMEPART~HASH.adlib-staging").
// Nothing is ever removed across a mount point (RemoveTree).
#ifndef ADLIB_TOOLS_VOICE_VOICE_STAGING_H
#define ADLIB_TOOLS_VOICE_VOICE_STAGING_H

#include <filesystem>
#include <set>
#include <string>

#include "base/result.h"

namespace adlib_tool {

std::filesystem::path StagingFolderOf(const std::filesystem::path& voiceReal);
std::filesystem::path LockFileOf(const std::filesystem::path& voiceReal);

// The real path of the voice folder `voiceDirectory`: links resolved; for
// a folder that does not exist yet, its parent's real path (the parent is
// made when `makeParent`) and its name.
Result<std::filesystem::path> RealVoiceFolder(const std::string& voiceDirectory, bool makeParent);

// Where a publication that fell back to two renames was cut short (the
// voice renamed away, the staging not yet in its place): puts the old
// version back. Called under the lock before anything else.
Done RecoverInterruptedPublication(const std::filesystem::path& voiceReal);

// Makes `staging` hold what `voice` holds: folders recreated (writable
// until PublishStaging gives them the voice's modes), files hard-linked
// (copied, with their times, where the file system refuses a link), links
// and FIFOs recreated, save where one stands in the place of the voice's
// own files (refused, as VoiceWriteRefusal does); a voice that does not
// exist gives an empty folder. A staging folder that is a mount point is
// refused. A staging folder left by an earlier run is brought to the
// same state, except for the entries at the relative paths in `keep`
// (clips that an interrupted build made there), which stay as they are.
// Stops early once StopOnSignal asks, with no failure of its own: the
// caller looks at the stop.
Done MirrorVoice(const std::filesystem::path& voice, const std::filesystem::path& staging,
                        const std::set<std::filesystem::path>& keep = {});

// Makes the staged version durable before it is published, so that a
// power cut leaves the old version or the new one: where Linux has it, one
// syncfs of the staging folder's file system; elsewhere an fsync of every
// file in it that is not the voice's own (hard-linked) file and of every
// folder. What is written into the staging folder is therefore written
// unsynced (ConformOptions::syncClip false).
Done SyncStaging(const std::filesystem::path& staging);

// Whether SyncStaging makes the files written into the staging folder
// durable itself, so that their writers need not sync each one (on every
// system the media part is built for, a POSIX one).
constexpr bool kStagingSyncsItsFiles = true;

// Gives the staged folders the modes of the voice's, swaps `staging` into
// the place of `voice` (or renames it there when the voice does not exist
// yet), syncs the parent folder and removes the old version (never across
// a mount point). On failure the voice is as it was.
Result<Warnings> PublishStaging(const std::filesystem::path& voice, const std::filesystem::path& staging);

// Removes a staging folder that will not be published.
void DiscardStaging(const std::filesystem::path& staging);

}  // namespace adlib_tool

#endif
