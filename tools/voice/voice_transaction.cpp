/*
 * Changes a voice under its lock by preparing the next version in a staging folder and swapping it
 * in. The order is Lock, one of the two Stage calls, the writes into staging, Check where wanted,
 * then Publish. Lock may first finish or tidy what an earlier run left in the voice itself; after
 * that the catalogue and state are written to staging, and a manifest write staged by WriteEdit is
 * completed only after the swap. staged_, published_ and keepUnpublished_ tell the destructor
 * whether the staging folder is to be removed.
 */
#include "voice/voice_transaction.h"

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/replacing_file.h"
#include "catalog/clip_file_name.h"
#include "voice/manifest_write.h"
#include "voice/staged_owners.h"
#include "voice/stop_signal.h"
#include "voice/voice_guard.h"
#include "voice/voice_paths.h"
#include "voice/voice_staging.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// What an interrupted build made in its staging folder and recorded in its
// state there: those clips are kept and count as current, so the next
// build goes on from there. `previous` gets their entries.
std::set<fs::path> ResumableClips(const BuildPlan& plan, const fs::path& staging, BuildState& previous) {
    std::set<fs::path> keep;
    std::error_code error;
    // symlink_status does not follow links, so a link standing in the staging folder's place
    // yields nothing to resume.
    if (!fs::is_directory(fs::symlink_status(staging, error))) return keep;
    const BuildState staged = LoadBuildState(staging);
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const std::string key = VoiceFileKey(plan.jobs[i].fileName);
        const auto found = staged.clips.find(key);
        if (found == staged.clips.end()) continue;
        const auto known = previous.clips.find(key);
        // An entry equal to the voice's own is no new work: mirroring the voice supplies that
        // clip.
        if (known != previous.clips.end() && known->second == found->second) continue;
        const fs::path clip = staging / plan.clipLocations[i];
        if (!fs::is_regular_file(fs::symlink_status(clip, error))) continue;
        const std::optional<FileStamp> stamp = StampOf(clip);
        // The file must still carry the stamp recorded for it; a clip touched or rewritten since
        // then is not resumed.
        if (!stamp || !(*stamp == found->second.outputStamp)) continue;
        // The two go together: the path makes MirrorVoice leave the file alone, and the entry
        // makes the state describe that file rather than the voice's older one.
        keep.insert(plan.clipLocations[i]);
        previous.clips[key] = found->second;
    }
    return keep;
}

// The folders of the clips inside the staged version.
Done MakeClipFolders(const std::vector<fs::path>& clips) {
    std::set<fs::path> folders;
    for (const fs::path& clip : clips) folders.insert(clip.parent_path());
    for (const fs::path& folder : folders) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return Failed(folder.string() + ": cannot create the folder: " + error.message());
    }
    return {};
}

}  // namespace

// An edit that ends before publication takes its staging folder with it; a build sets
// keepUnpublished_, so its finished clips stay for the next run.
VoiceTransaction::~VoiceTransaction() {
    if (staged_ && !published_ && !keepUnpublished_) Discard();
}

fs::path VoiceTransaction::staging() const { return StagingFolderOf(voice_); }

Done VoiceTransaction::Lock(const std::string& voiceDirectory, VoiceMustExist mustExist) {
    const bool mayBeNew = mustExist == VoiceMustExist::No;
    Result<fs::path> real = RealVoiceFolder(voiceDirectory, mayBeNew);
    if (!real.ok()) return real.failure();
    voice_ = std::move(real.value());
    lock_ = std::make_unique<BuildLock>(voice_);
    if (!lock_->status().ok()) return lock_->status();
    // Has to come before the test for the folder: after a swap by two renames that was cut short,
    // the voice is missing under its own name until this puts it back.
    if (Done recovered = RecoverInterruptedPublication(voice_); !recovered.ok()) return recovered;
    std::error_code error;
    if (!mayBeNew && !fs::is_directory(voice_, error)) return Failed(voiceDirectory + ": no such folder");
    if (Done refused = VoiceWriteRefusal(voice_); !refused.ok()) return refused;
    // A writer killed after its swap, while it replaced one of the tool's
    // own files in the new version, left that file's temporary there;
    // a run that writes nothing else would never sweep it.
    const fs::path toolFolder = voice_ / kToolFolderName;
    if (fs::is_directory(fs::symlink_status(toolFolder, error))) SweepFolder(toolFolder);
    // Completes a manifest write still owed by a run that published and then stopped, before a new
    // edit starts.
    if (Result<bool> owed = CompleteManifestWrite(voice_); !owed.ok()) return owed.failure();
    return {};
}

Done VoiceTransaction::Stage() {
    // Set before mirroring, so that the destructor also removes a half-made copy.
    staged_ = true;
    Done made = MirrorVoice(voice_, staging());
    // MirrorVoice reports no failure when it stops early, so without this test an incomplete copy
    // would pass as staged.
    if (StopOnSignal::requested()) return Interrupted();
    return made;
}

Done VoiceTransaction::Stage(const BuildPlan& plan, BuildState& state) {
    // Must read the staging folder before MirrorVoice does its work, which brings everything
    // outside `resumed` back to the voice's current content.
    const std::set<fs::path> resumed = ResumableClips(plan, staging(), state);
    staged_ = true;
    keepUnpublished_ = true;
    std::vector<fs::path> clips;
    for (const fs::path& location : plan.clipLocations) clips.push_back(staged(location));
    Done made = MirrorVoice(voice_, staging(), resumed);
    if (StopOnSignal::requested()) return Interrupted();  // what the staging folder holds waits
    if (made.ok()) made = MakeClipFolders(clips);
    if (!made.ok()) {
        // Stopped: what the staging folder holds waits for the next build.
        if (StopOnSignal::requested()) return Interrupted();
        // A real failure removes the folder here, because keepUnpublished_ would make the
        // destructor leave it.
        Discard();
        return made;
    }
    RemoveLeftoverTemporaries(clips);
    return {};
}

Done VoiceTransaction::WriteCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records) {
    // Only the copy points into staging; the caller's edit keeps its own paths, and WriteEdit
    // still uses it for the dropped bytes warning.
    CatalogEdit inStaging = edit;
    inStaging.voice = staging();
    inStaging.catalogFile = staging() / kCatalogFileName;
    return CommitCatalog(inStaging, records);
}

Done VoiceTransaction::WriteEdit(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records,
                                 const ManifestEdit& manifest) {
    if (Done written = WriteCatalog(edit, records); !written.ok()) return written;
    const ManifestCommit commit = ComposeManifestCommit(manifest);
    if (commit.state)
        if (Done saved = SaveState(*commit.state); !saved.ok()) return saved;
    if (commit.write) {
        if (Done staged = StageManifestWrite(staging(), *commit.write); !staged.ok()) return staged;
        // Set only once the write is staged. Publish acts on it, and likewise holds back
        // manifestTold_ and droppedBytes_ until the swap has succeeded.
        manifestOwed_ = true;
    }
    manifestTold_ = commit.told;
    droppedBytes_ = DroppedBytesWarning(edit).value_or(std::string());
    return {};
}

Done VoiceTransaction::WriteCatalogBytes(const std::string& bytes) {
    // Unsynced where the whole staged version is synced before its swap.
    ReplaceOptions options;
    options.refuseLinks = true;
    options.syncFile = !kStagingSyncsItsFiles;
    return ReplaceFileWith(staging() / kCatalogFileName, bytes, options);
}

Done VoiceTransaction::SaveState(const BuildState& state) {
    return SaveBuildState(staging(), state, !kStagingSyncsItsFiles);
}

// Reads the time as the staging folder's file system records it, by touching the folder and
// reading its modification time back, so the value can be compared with file times there. It is in
// nanoseconds: 5 s and 20 ns give 5000000020. None if either call fails.
std::optional<std::int64_t> VoiceTransaction::StagedClockNow() const {
    const fs::path folder = staging();
    struct stat status;
    if (::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0) != 0 || ::stat(folder.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

Result<FolderCheck> VoiceTransaction::Check(CheckMemory& memory, const BuildState& state, const ClipVisitor& visit) {
    if (StopOnSignal::requested()) return Interrupted();
    const KnownFindings known = memory.known();
    const ClipVisitor remember = memory.seen();
    // The memory sees each item before the caller's visitor, which may be empty.
    const ClipVisitor seen = [&remember, &visit](const ItemFindings& item, LoadedClip& clip) {
        remember(item, clip);
        if (visit) visit(item, clip);
    };
    Result<FolderCheck> check = CheckFromInside(staging(), known, seen, state);
    // A stop during the check takes precedence over its result, which is dropped.
    if (StopOnSignal::requested()) return Interrupted();
    return check;
}

Result<Published> VoiceTransaction::Publish(const std::function<void(const std::string&)>& tell) {
    if (StopOnSignal::requested()) return Interrupted();
    Published published;
    // Done before SyncStaging, so that the sync covers these changes too.
    for (std::string& warning : GiveTheVoicesOwners(voice_, staging())) {
        if (tell)
            tell(warning);
        else
            published.warnings.push_back(std::move(warning));
    }
    if (Done synced = SyncStaging(staging()); !synced.ok()) return synced.failure();
    // The last point at which a stop is heeded; from the swap on, the remaining steps run to their
    // end.
    if (StopOnSignal::requested()) return Interrupted();
    Result<Warnings> publication = PublishStaging(voice_, staging());
    if (!publication.ok()) return publication.failure();
    // From here the destructor must not discard, even if a later step fails.
    published_ = true;
    for (std::string& warning : publication.value()) published.warnings.push_back(std::move(warning));
    if (!droppedBytes_.empty()) published.warnings.push_back(droppedBytes_);
    // The staged write moved into voice_ with the swap. Since the new version is already in place,
    // a failure here is reported in manifestFailure instead of failing the call, and the next Lock
    // tries the write again.
    if (manifestOwed_)
        if (Result<bool> written = CompleteManifestWrite(voice_); !written.ok())
            published.manifestFailure = written.message();
    if (published.manifestFailure.empty()) published.manifestTold = manifestTold_;
    return published;
}

void VoiceTransaction::Discard() {
    DiscardStaging(staging());
    // Keeps the destructor from discarding a second time.
    staged_ = false;
}

}  // namespace adlib_tool
