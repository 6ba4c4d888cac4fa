// One change to a voice, made by build, add, remove or the studio, from
// its lock to the swap: the voice is the old version or the whole new one,
// never a mix, whatever fails, stops or kills the run (voice_staging.h
// says how the next version is made beside it and swapped in).
//
// The steps, in order:
//
//   VoiceTransaction change;
//   change.Lock(directory, ...)      the one writer of the voice; what a run
//                                    stopped in between left is completed
//   change.Stage() / Stage(plan, state)
//                                    the next version, the voice's files linked
//                                    in (a build keeps the clips an interrupted
//                                    build already made there)
//   write into change.staged(path), then
//   change.WriteCatalog(...) and SaveState(...)     (build: its state
//                                    once, after the check, or when it stops)
//   change.WriteEdit(catalogue, records, manifest)  (add, remove)
//   change.Check(memory, state, visit)      the closing check of the staged version;
//                                    returns its findings, prints nothing
//   change.Publish()                 given the voice's owners, synced whole,
//                                    then swapped into place
//
// Every step returns a Result: a failure's message names the file and the
// cause, and a step that a stop signal (Ctrl-C, SIGTERM) ended fails as
// Interrupted. The command words what the failure means for its run.
//
// The destructor releases the lock. It discards a staged version that was
// not published, except a build's (staged with a plan): the clips made
// there wait for the next build, which goes on from them.
#ifndef ADLIB_TOOLS_VOICE_VOICE_TRANSACTION_H
#define ADLIB_TOOLS_VOICE_VOICE_TRANSACTION_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "voice/build_lock.h"
#include "voice/build_plan.h"
#include "voice/build_state.h"
#include "voice/catalog_edit.h"
#include "voice/check_from_inside.h"
#include "voice/check_memory.h"
#include "voice/manifest_edit.h"

namespace adlib_tool {

// What a publication did besides putting the new version in place.
struct Published {
    // What a fallback or the clean-up could not do; the new version is in
    // place all the same.
    Warnings warnings;
    // The line that tells the manifest's edit (ManifestCommit::told);
    // empty without one.
    std::string manifestTold;
    // Set when the manifest's write failed after the swap: the voice is
    // new and its record of the write stays, so that the next writer of
    // the voice makes it before anything else.
    std::string manifestFailure;
};

// Whether Lock makes the voice's parent folders (build: the voice may be
// new) or needs the voice to be there (add and remove: its folder).
enum class VoiceMustExist { No, Yes };

class VoiceTransaction {
public:
    VoiceTransaction() = default;
    ~VoiceTransaction();
    VoiceTransaction(const VoiceTransaction&) = delete;
    VoiceTransaction& operator=(const VoiceTransaction&) = delete;

    // Finds the voice's real folder (links resolved) and takes its lock,
    // then puts back what a publication cut short left, makes the write a
    // stopped add or remove still owed the voice's manifest, and makes sure
    // the voice may be changed as it stands (VoiceWriteRefusal). With
    // VoiceMustExist::No the voice's parent folders are made; with Yes a
    // voice that is no folder fails.
    Done Lock(const std::string& voiceDirectory, VoiceMustExist mustExist);

    // The voice's real folder, once locked.
    const std::filesystem::path& voice() const { return voice_; }
    // Its staging folder (.NAME.adlib-staging beside it).
    std::filesystem::path staging() const;
    // A path of the staged version, relative to the voice.
    std::filesystem::path staged(const std::filesystem::path& relative) const { return staging() / relative; }

    // Stages the current voice.
    Done Stage();
    // Stages the current voice for a build of `plan`: the clips that an
    // interrupted build made in the staging folder and recorded in its
    // state there are kept, and their entries go into `state` so that they
    // count as current; the folders of every clip are made, and what an
    // earlier writer left half-written at a clip's place is removed. On a
    // failure the staging folder is discarded, unless a stop ended it.
    Done Stage(const BuildPlan& plan, BuildState& state);

    // Writes the backup and the new catalogue into the staged version.
    Done WriteCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records);
    // Add and remove: the catalogue's edit as WriteCatalog writes it, and
    // with it what `manifest`'s commit writes: the state that follows the
    // edit, and the write the manifest is owed (manifest_write.h), which
    // Publish makes once the version is in place. What the rewrite drops
    // of the old catalogue (DroppedBytesWarning) is published as a warning.
    Done WriteEdit(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records, const ManifestEdit& manifest);
    // Writes the staged version's audiocfg.dat as `bytes`.
    Done WriteCatalogBytes(const std::string& bytes);
    // Writes the staged version's build state.
    Done SaveState(const BuildState& state);
    // The file system's clock where the staged version lies, read now (the
    // staging folder's time set to the present and read back): a file
    // changed from now on has a change time no older than this. None where
    // it cannot be read.
    std::optional<std::int64_t> StagedClockNow() const;

    // The closing check of the staged version, as `adlib check` makes it,
    // with `memory`'s hooks and the recordings' findings of `state` (the
    // state the version holds); `visit` (may be empty) sees each item
    // after them. Nothing is printed.
    Result<FolderCheck> Check(CheckMemory& memory, const BuildState& state, const ClipVisitor& visit = {});

    // Gives the staged version the voice's owners (staged_owners.h), makes
    // it durable and swaps it into place, then makes the write its manifest
    // is owed. On failure the voice is as it was. What cannot be given
    // the voice's owners is told before the swap, to `tell` (else it joins
    // the warnings).
    Result<Published> Publish(const std::function<void(const std::string&)>& tell = {});

    // Removes the staged version now (it is not published).
    void Discard();

private:
    std::unique_ptr<BuildLock> lock_;
    std::filesystem::path voice_;
    bool staged_ = false;
    bool published_ = false;
    bool keepUnpublished_ = false;  // a build's: its clips wait there for the next one
    bool manifestOwed_ = false;     // the staged version holds a manifest write
    std::string manifestTold_;
    std::string droppedBytes_;  // what the catalogue's rewrite drops, for the warnings
};

}  // namespace adlib_tool

#endif
