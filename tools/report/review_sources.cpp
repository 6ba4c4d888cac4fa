#include "report/review_sources.h"

#include "catalog/clip_file_name.h"
#include "voice/build_state.h"

namespace adlib_tool {

std::map<std::string, ReviewSource> ReadReviewSources(const std::filesystem::path& voice) {
    std::map<std::string, ReviewSource> sources;
    // The build state knows the recording today; its text and the
    // recording's clipping are filled in here once the state holds them.
    for (const auto& [key, clip] : ReadBuildState(voice / kBuildStateName)) {
        ReviewSource& entry = sources[key];
        entry.source = clip.source;
    }
    return sources;
}

}  // namespace adlib_tool
