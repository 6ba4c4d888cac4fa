// An edit of a voice (add, remove) as one transaction: under the voice's
// lock, the next version is staged beside the voice (voice_staging.h), the
// new clip and the new catalogue written there, and the whole swapped into
// place in one step. Until then the voice is as it was; a failed,
// interrupted or killed edit changes nothing in it.
#ifndef ADLIB_TOOLS_VOICE_STAGED_EDIT_H
#define ADLIB_TOOLS_VOICE_STAGED_EDIT_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adlib.h"
#include "voice/build_lock.h"
#include "voice/catalog_edit.h"

namespace adlib_tool {

class StagedEdit {
public:
    StagedEdit() = default;
    // Discards the staged version unless it was published.
    ~StagedEdit();
    StagedEdit(const StagedEdit&) = delete;
    StagedEdit& operator=(const StagedEdit&) = delete;

    // Finds the voice's real folder, takes its lock and makes sure the
    // voice may be changed as it stands (VoiceWriteRefusal); a message on
    // failure (another writer at work among them).
    std::string Lock(const std::string& voiceDirectory);
    // Stages the current voice (after Lock).
    std::string Stage();

    const std::filesystem::path& voice() const { return voice_; }  // the real folder
    std::filesystem::path staged(const std::filesystem::path& relative) const { return staging_ / relative; }

    // Writes the backup and the new catalogue into the staged version.
    std::string WriteCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records);

    // Syncs the staged version and swaps it into place. Returns a message
    // on failure ("interrupted" after Ctrl-C or SIGTERM); `warning` gets
    // what the clean-up could not do.
    std::string Publish(std::string& warning);

private:
    std::unique_ptr<BuildLock> lock_;
    std::filesystem::path voice_;
    std::filesystem::path staging_;
    bool published_ = false;
};

// The message of Publish or Stage after a stop signal.
extern const char kEditInterrupted[];

}  // namespace adlib_tool

#endif
