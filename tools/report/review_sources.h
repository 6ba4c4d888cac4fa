// What the report knows of where each clip came from: its text (and its
// words as the text check aligned them), the recording it was built from,
// and whether that recording clipped. Read
// from the voice's build state, through this one function, so that the
// page needs no knowledge of the state's format. A voice that was not
// built by `adlib build` has none of it, and the page works without it.
#ifndef ADLIB_TOOLS_REPORT_REVIEW_SOURCES_H
#define ADLIB_TOOLS_REPORT_REVIEW_SOURCES_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "media/text_recogniser.h"
#include "voice/build_state.h"

namespace adlib_tool {

struct ReviewSource {
    std::string text;                   // the words the clip says (bytes); empty when not known
    std::string source;                 // the recording's path (bytes); empty when not known
    std::optional<bool> sourceClipped;  // whether the recording itself clipped; unknown when empty
    // Whether the page may carry the recording (embedded or linked): the
    // state names a file that is a manifest, and the recording lies under
    // that manifest's folder or the manifest names it. A voice may come
    // from anyone, and its state could name any file.
    bool mayCarry = false;
    // The text's words where the build's text check aligned them with the
    // clip, in seconds; empty when they are not known.
    std::vector<AlignedWord> words;
};

// Keyed by VoiceFileKey of the clip's file name, from the voice's build
// state as loaded (LoadBuildState); empty when the voice has none.
std::map<std::string, ReviewSource> ReadReviewSources(const std::filesystem::path& voice, const BuildState& state);

}  // namespace adlib_tool

#endif
