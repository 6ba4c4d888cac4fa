// The closing check of a voice's next version, made where it is staged.
// The library completes each clip's path against the directory its
// catalogue was loaded from, and the staging folder's name is longer than
// the voice's own, so a clip whose path fits the voice could fail in the
// staging folder only by its name. The check therefore loads the
// catalogue as "." from inside the folder, on a thread of its own whose
// working directory is that folder (Linux: unshare(CLONE_FS)); the
// process's own working directory never changes. Where a thread cannot
// have one of its own, the folder's path is used.
#ifndef ADLIB_TOOLS_VOICE_CHECK_FROM_INSIDE_H
#define ADLIB_TOOLS_VOICE_CHECK_FROM_INSIDE_H

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "voice/build_state.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

struct FolderCheck {
    // Set when the catalogue would not load: "DIRECTORY: cannot load the
    // catalogue: ..." (DIRECTORY as the check named it). No items then.
    std::string catalogFailure;
    // Set when audiocfg.dat holds fewer records than it states
    // (ShortCatalog).
    std::optional<std::string> shortCatalog;
    VoiceFindings findings;
};

// Loads every item of `folder`'s catalogue as check does, with what
// `state` keeps about each clip's recording. `known` and `seen` are those
// of FindVoiceFindings; they run on the check's thread, and the paths they
// get are relative to `folder`. Fails when the thread cannot enter the
// folder.
Result<FolderCheck> CheckFromInside(const std::filesystem::path& folder, const KnownFindings& known,
                                    const ClipVisitor& seen, const BuildState& state);

// Whether `check` passes: no item failed and the catalogue is whole; with
// `strict`, no item has a warning either.
bool CheckPasses(const FolderCheck& check, bool strict);

}  // namespace adlib_tool

#endif
