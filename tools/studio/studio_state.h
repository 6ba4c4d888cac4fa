// What the studio remembers in its takes folder (TAKES/studio-state.json,
// replaced atomically after every change): each prompt's takes with what
// was found in them, the take chosen, and its mark. The takes themselves
// are the record of what was recorded: a take on disk that the state
// lacks (the studio was killed between saving it and noting it) is taken
// in again and judged anew when the studio opens.
#ifndef ADLIB_TOOLS_STUDIO_STUDIO_STATE_H
#define ADLIB_TOOLS_STUDIO_STUDIO_STATE_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "studio/take_judgement.h"

namespace adlib_tool {

extern const char kStudioStateName[];  // "studio-state.json"

struct TakeRecord {
    unsigned number = 0;
    bool discarded = false;  // put aside by the voice builder; the file stays
    bool judged = false;     // `judgement` holds what was found
    TakeJudgement judgement;
};

struct PromptState {
    std::vector<TakeRecord> takes;  // in number order
    std::optional<unsigned> chosen;  // the number of the take in the manifest
    bool skipped = false;
};

struct StudioState {
    std::map<std::string, PromptState> prompts;  // by the stem of the prompt's takes
};

// A missing file is an empty state; an unreadable one too, with a warning
// added to `warnings` saying so (the takes on disk are taken in again all
// the same).
StudioState LoadStudioState(const std::filesystem::path& file, Warnings& warnings);

// Replaces the file atomically and durably.
Done SaveStudioState(const std::filesystem::path& file, const StudioState& state);

// The take of that number, or null.
TakeRecord* FindTake(PromptState& prompt, unsigned number);
const TakeRecord* FindTake(const PromptState& prompt, unsigned number);

}  // namespace adlib_tool

#endif
