/*
 * Takes an edit of a voice through a staged copy: Lock, Stage, WriteCatalog, then Publish, which
 * share the voice and staging paths. Each returns an empty string on success and otherwise the
 * reason to stop.
 */
#include "voice/staged_edit.h"

#include "catalog/clip_file_name.h"
#include "voice/stop_signal.h"
#include "voice/voice_guard.h"
#include "voice/voice_staging.h"

namespace adlib_tool {

namespace fs = std::filesystem;

const char kEditInterrupted[] = "interrupted";

// Covers every exit before a successful publish, including a mirror left half made, since Stage
// sets the path before it copies.
StagedEdit::~StagedEdit() {
    if (!staging_.empty() && !published_) DiscardStaging(staging_);
}

// Recovery runs under the lock, and the folder is looked for only afterwards, because a swap cut
// short may have left it missing until then.
std::string StagedEdit::Lock(const std::string& voiceDirectory) {
    if (std::string failure = RealVoiceFolder(voiceDirectory, false, voice_); !failure.empty()) return failure;
    lock_ = std::make_unique<BuildLock>(voice_);
    if (!lock_->failure().empty()) return lock_->failure();
    if (std::string failure = RecoverInterruptedPublication(voice_); !failure.empty()) return failure;
    std::error_code error;
    if (!fs::is_directory(voice_, error)) return voiceDirectory + ": no such folder";
    return VoiceWriteRefusal(voice_);
}

std::string StagedEdit::Stage() {
    staging_ = StagingFolderOf(voice_);
    std::string failure = MirrorVoice(voice_, staging_);
    // A requested stop takes precedence over whatever failure the mirror reported.
    if (StopOnSignal::requested()) return kEditInterrupted;
    return failure;
}

// Only the copy is redirected to staging; the caller's edit keeps its own paths.
std::string StagedEdit::WriteCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records) {
    CatalogEdit staged = edit;
    staged.voice = staging_;
    staged.catalogFile = staging_ / kCatalogFileName;
    return CommitCatalog(staged, records);
}

// The last stop check comes just before the swap; once that succeeds, a stop no longer turns the
// result into a failure.
std::string StagedEdit::Publish(std::string& warning) {
    if (StopOnSignal::requested()) return kEditInterrupted;
    if (std::string failure = SyncStaging(staging_); !failure.empty()) return failure;
    if (StopOnSignal::requested()) return kEditInterrupted;
    const Publication published = PublishStaging(voice_, staging_);
    if (!published.failure.empty()) return published.failure;
    published_ = true;
    warning = published.warning;
    return {};
}

}  // namespace adlib_tool
