// Between a build's state and its closing check. The state keeps what the
// last check found in each clip file and the file as that check saw it
// (device, inode, size, change time; the clip's content hash): a clip that
// is still that file is not opened at all, its findings taken from the
// state, and every other clip is loaded whole and checked in full.
// What this check finds is kept for the next build.
#ifndef ADLIB_TOOLS_VOICE_CHECK_MEMORY_H
#define ADLIB_TOOLS_VOICE_CHECK_MEMORY_H

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "voice/build_state.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

class CheckMemory {
public:
    // `state` is the state the check's voice was built with; `records`
    // the catalogue the check loads. `looked` (one for each record, or
    // none; it must outlive this object) holds each clip file as a look
    // just before saw it, which the check then takes rather than look
    // again.
    CheckMemory(const BuildState& state, const std::vector<AudioItemRecord>& records,
                const std::vector<std::optional<FileStatus>>* looked = nullptr);

    // The hooks of RunCheck. Both refer to this object.
    KnownFindings known();
    ClipVisitor seen();

    // How many clips the check loaded whole whose findings `Record` can
    // keep (a reason to save the state even when nothing else changed).
    std::size_t checkedInFull() const { return checkedInFull_; }

    // Keeps the findings in `state`, for each clip whose content is still
    // the one the state records. With `movedTo` (the folder the check's
    // relative paths now lie in, after the staged version was swapped into
    // place), each file is looked at again: swapping and removing the old
    // version moves the change time of every file it linked, so the
    // stamp kept is the one after, where the file is otherwise as the check
    // saw it (same inode, size and time of last write).
    void Record(BuildState& state, const std::optional<std::filesystem::path>& movedTo = std::nullopt) const;

private:
    struct Seen {
        std::string key;           // VoiceFileKey of the clip's file name
        std::filesystem::path file;  // as the check opened it
        CheckStamp stamp;
        std::optional<FileStamp> written;
        std::optional<ClipFileFindings> findings;
        bool remembered = false;   // its findings were the state's
    };

    const BuildState& state_;
    const std::vector<std::optional<FileStatus>>* looked_;
    std::vector<std::string> keys_;
    std::vector<std::optional<Seen>> seen_;
    std::size_t checkedInFull_ = 0;
};

// The closing check's look at one clip a build worker has just written
// (the same look `check` takes: loaded whole through the library at its
// path, its file's warnings and its level flags), made on the worker so
// that the check itself finds it and only opens the clip as a stream.
// None when the library refuses the clip: that one is checked in full.
std::optional<CheckedClip> LookAtWrittenClip(const std::filesystem::path& clip, const std::string& hash);

}  // namespace adlib_tool

#endif
