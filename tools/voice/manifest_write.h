// The manifest's side of an add or a remove, made part of the voice's
// transaction. The manifest lies outside the voice, so it cannot be
// swapped in with the new version; instead the version names the write it
// still owes the manifest, in its .adlib folder (kManifestWriteName): the
// manifest's path, its text as the edit found it and its text after. The
// write is staged with the catalogue, so the swap that publishes the new
// catalogue publishes it too. Right after the swap the writer makes it
// (MANIFEST.bak, then the manifest, each replaced atomically) and removes
// the record; a writer stopped in between (killed, a full disk) leaves the
// record, and the next writer of the voice (build, add, remove) makes the
// write before anything else, as it puts back a swap cut short. A voice
// is thus never new while its manifest stays old, which the next build
// would undo.
#ifndef ADLIB_TOOLS_VOICE_MANIFEST_WRITE_H
#define ADLIB_TOOLS_VOICE_MANIFEST_WRITE_H

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace adlib_tool {

struct ManifestWrite {
    std::filesystem::path manifest;  // where it lies (links resolved)
    std::string before;              // its text as the edit read it; kept as MANIFEST.bak
    std::string after;               // its text after the edit
};

// Makes `write` now: MANIFEST.bak, then the manifest, each replaced
// atomically.
Done WriteManifest(const ManifestWrite& write);

// Writes the record of `write` into the version of a voice in `folder`.
Done StageManifestWrite(const std::filesystem::path& folder, const ManifestWrite& write);

// Makes the write the voice in `voice` still owes its manifest, if any,
// keeps the file written as the state's manifest file, and removes the
// record. Done at once when the manifest already holds the text after. A
// manifest that holds neither text (it was changed since), that is another
// file than the state says, or that is not the one the voice's build state
// names, is left alone and fails, naming the record; so does a record that
// cannot be read.
// Returns whether there was a write to make.
Result<bool> CompleteManifestWrite(const std::filesystem::path& voice);

}  // namespace adlib_tool

#endif
