/*
 * Builds a function that answers, for a catalogue index and a clip path, what is known of the
 * clip's recording. The file keys are worked out once, and each call uses one to find the clip's
 * state, then compares the file's stamp with the one kept there. No answer means that the index,
 * the clip's state or the file is missing, whereas an "unmeasured" verdict means that the clip
 * exists but its findings cannot be relied on.
 */
#include "voice/recording_lookup.h"

#include <string>

#include "catalog/clip_file_name.h"
#include "voice/kept_text_check.h"

namespace adlib_tool {
namespace {

// What the build found about the clip's recording, or why that is not known.
RecordingVerdict RecordedVerdict(const ClipState& clip, const FileStamp& stamp) {
    // Tested before the stored verdict, because findings kept for an earlier file say nothing sure
    // about the present one.
    if (!(stamp == clip.outputStamp))
        return RecordingVerdict{{{"unmeasured",
                                  "the clip changed since the build made it from its recording, so what "
                                  "the recording holds is not known until the next build",
                                  {}}},
                                std::nullopt,
                                std::nullopt};
    if (!clip.recording)
        return RecordingVerdict{{{"unmeasured",
                                  "its recording was not measured by this version of the tool; the next "
                                  "build measures it",
                                  {}}},
                                std::nullopt,
                                std::nullopt};
    return *clip.recording;
}

}  // namespace

// The returned function owns its keys, so `records` need not outlive this call.
RecordingLookup RecordingsOfState(const BuildState& state, const std::vector<AudioItemRecord>& records,
                                  const std::vector<std::optional<FileStatus>>* looked) {
    std::vector<std::string> keys;
    keys.reserve(records.size());
    for (const AudioItemRecord& record : records)
        keys.push_back(VoiceFileKey(std::string(adlib::FieldText(record.fileName))));
    return [&state, keys, looked](
               std::size_t index, const std::filesystem::path& hostPath) -> std::optional<RecordingVerdict> {
        if (index >= keys.size()) return std::nullopt;
        const auto found = state.clips.find(keys[index]);
        if (found == state.clips.end()) return std::nullopt;
        const ClipState& clip = found->second;
        // An index beyond the end of `looked` falls back to stamping the file on disk.
        const std::optional<FileStamp> stamp =
            looked && index < looked->size() ? StampFrom((*looked)[index]) : StampOf(hostPath);
        if (!stamp) return std::nullopt;  // no clip there: the check says so itself
        // A copy, so the text finding added below does not reach the state. A clip whose stamp
        // moved gets no text finding, only "unmeasured".
        RecordingVerdict verdict = RecordedVerdict(clip, *stamp);
        // Whether the take says its text, as the build found it for this clip.
        if (clip.textCheck && *stamp == clip.outputStamp)
            if (std::optional<RecordingFinding> text = TextCheckFinding(*clip.textCheck))
                verdict.findings.push_back(*text);
        return verdict;
    };
}

}  // namespace adlib_tool
