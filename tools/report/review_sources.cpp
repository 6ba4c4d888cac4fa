#include "report/review_sources.h"

#include "catalog/clip_file_name.h"
#include "voice/build_state.h"

namespace adlib_tool {

std::map<std::string, ReviewSource> ReadReviewSources(const std::filesystem::path& voice) {
    std::map<std::string, ReviewSource> sources;
    const BuildState state = LoadBuildState(voice);
    for (const auto& [key, clip] : state.clips) {
        ReviewSource& entry = sources[key];
        entry.text = clip.text;
        bool clipped = clip.sourceClippedRuns > 0;
        if (clip.recording)
            for (const RecordingFinding& finding : clip.recording->findings) clipped = clipped || finding.kind == "source-clipping";
        entry.sourceClipped = clipped;
        // The state keeps a recording relative to its manifest's folder.
        entry.source = RecordingPath(voice, state, clip).string();
    }
    return sources;
}

}  // namespace adlib_tool
