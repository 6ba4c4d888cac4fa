/*
 * Lets a check reuse what the state knows about unchanged clips and saves what it learns. The hook
 * from known() runs before a clip is opened, notes its stamp and may answer from the state; the
 * one from seen() then adds the findings to that same entry; Record writes the entries into a
 * state once the check is over. All three share `seen_`, indexed by catalogue record.
 * LookAtWrittenClip produces the same kind of entry for a single clip without a CheckMemory.
 */
#include "voice/check_memory.h"

#include <cstring>

#include "catalog/clip_file_name.h"

namespace adlib_tool {

CheckMemory::CheckMemory(const BuildState& state, const std::vector<AudioItemRecord>& records,
                         const std::vector<std::optional<FileStatus>>* looked)
    : state_(state), looked_(looked), seen_(records.size()) {
    keys_.reserve(records.size());
    for (const AudioItemRecord& record : records)
        keys_.push_back(VoiceFileKey(std::string(adlib::FieldText(record.fileName))));
}

KnownFindings CheckMemory::known() {
    return [this](std::size_t index, const std::filesystem::path& file) -> std::optional<ClipFileFindings> {
        if (index >= seen_.size()) return std::nullopt;
        // Looked at before the clip is opened: a change while it is
        // loaded moves the change time past the one kept.
        const std::optional<FileStatus> status =
            looked_ && index < looked_->size() ? (*looked_)[index] : StatusOf(file);
        const std::optional<CheckStamp> stamp = CheckStampFrom(status);
        if (!stamp) return std::nullopt;
        // Noted before deciding whether the state's findings hold, since seen() ignores a clip
        // without an entry and Record would then have nothing to keep.
        seen_[index] = Seen{keys_[index], file, *stamp, StampFrom(status), std::nullopt};
        const auto clip = state_.clips.find(keys_[index]);
        if (clip == state_.clips.end() || !clip->second.checked) return std::nullopt;
        // Reuse needs an equal stamp, the same content hash and a change time strictly before the
        // state was written: with the state written at 100, a clip changed at 99 can be reused and
        // one changed at 100 is loaded again.
        const CheckedClip& checked = *clip->second.checked;
        // A change time not older than the state itself proves nothing: the
        // file may have changed again within the same tick of the clock.
        if (!(checked.stamp == *stamp) || checked.hash != clip->second.outputHash || !state_.writtenTime ||
            checked.stamp.changed >= *state_.writtenTime)
            return std::nullopt;
        seen_[index]->remembered = true;
        return checked.findings;
    };
}

ClipVisitor CheckMemory::seen() {
    return [this](const ItemFindings& item, const LoadedClip&) {
        if (item.index >= seen_.size() || !seen_[item.index]) return;
        Seen& seen = *seen_[item.index];
        seen.findings = FileFindingsOf(item);
        // Findings that came from the state are not counted, so a run in which every clip was
        // remembered leaves the count at 0.
        if (seen.findings && !seen.remembered) ++checkedInFull_;
    };
}

void CheckMemory::Record(BuildState& state, const std::optional<std::filesystem::path>& movedTo) const {
    for (const std::optional<Seen>& seen : seen_) {
        if (!seen || !seen->findings) continue;
        const auto clip = state.clips.find(seen->key);
        if (clip == state.clips.end()) continue;
        CheckStamp stamp = seen->stamp;
        if (movedTo) {
            const std::filesystem::path file = seen->file.is_relative() ? *movedTo / seen->file : seen->file;
            const std::optional<CheckStamp> now = CheckStampOf(file);
            // The change time is left out of this comparison because the move itself alters it;
            // device, inode, size and the `written` stamp must still agree. A clip that differs
            // keeps whatever the state held before.
            if (!now || now->device != stamp.device || now->inode != stamp.inode || now->size != stamp.size ||
                !seen->written || !(StampOf(file) == seen->written))
                continue;
            stamp = *now;
        }
        // The hash is taken from the state being filled, which ties the findings to the content
        // recorded there.
        clip->second.checked = CheckedClip{stamp, clip->second.outputHash, *seen->findings};
    }
}

std::optional<CheckedClip> LookAtWrittenClip(const std::filesystem::path& clip, const std::string& hash) {
    // Stamped before it is opened, as the check stamps it.
    const std::optional<CheckStamp> stamp = CheckStampOf(clip);
    if (!stamp) return std::nullopt;
    AudioItemRecord record{};
    const std::string name = clip.filename().string();
    // A name as long as the field is refused too, because the zeroed record must keep at least one
    // NUL behind the copied bytes.
    if (name.empty() || name.size() >= sizeof record.fileName) return std::nullopt;
    std::memcpy(record.fileName, name.data(), name.size());
    try {
        const VoiceFindings found =
            FindVoiceFindings(clip.parent_path().string(), {record}, {}, ClipOpening::CompletedPath);
        // One record went in, so the first item is the one for this clip.
        std::optional<ClipFileFindings> findings = FileFindingsOf(found.items.front());
        if (!findings) return std::nullopt;
        return CheckedClip{*stamp, hash, std::move(*findings)};
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory, say: the closing check looks at it itself
    }
}

}  // namespace adlib_tool
