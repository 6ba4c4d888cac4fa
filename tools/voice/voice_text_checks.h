// The text check of a voice's takes (does each say its text?), run over
// many clips at once: one recogniser per worker, each made with all the
// voice's texts. A clip whose kept check was made of the same clip, text
// and texts is not checked again.
#ifndef ADLIB_TOOLS_VOICE_VOICE_TEXT_CHECKS_H
#define ADLIB_TOOLS_VOICE_VOICE_TEXT_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "voice/build_state.h"
#include "voice/kept_text_check.h"

namespace adlib_tool {

// One take with a text.
struct TextCheckJob {
    std::filesystem::path clip;  // the clip file to check
    std::string text;            // as written
    std::string clipHash;        // its content hash (ClipState::outputHash)
    std::uint16_t id = 0;        // the first item that plays it, as "sounds like #ID" names it
};

// The key of a check of a clip (its content hash) against `text`, among
// the voice's texts (all, in the manifest's order: another line's text
// that changes may be the better fit now).
std::string TextCheckKey(const std::string& clipHash, const std::string& text,
                         const std::vector<std::string>& voiceTexts);

// The key of each job's check (TextCheckKey among all the jobs' texts).
std::vector<std::string> TextCheckKeys(const std::vector<TextCheckJob>& jobs);

// Checks the jobs whose `kept` check (none, or one made of something else)
// has another key, on up to `workers` threads; the others keep theirs.
// Before each job a worker looks at StopOnSignal: once a stop is asked for,
// jobs not yet started keep none. `checked` counts the takes checked.
std::vector<std::optional<KeptTextCheck>> CheckVoiceTexts(const std::vector<TextCheckJob>& jobs,
                                                          const std::vector<std::optional<KeptTextCheck>>& kept,
                                                          unsigned workers, std::size_t& checked);

// The text check of one take that `add` puts into a voice: the clip at
// `clip` (its file name in the catalogue `fileName`) against `text`,
// among the texts of the voice's other clips as `state` keeps them, in
// the order of the new catalogue `records`. None when there is no text,
// no recogniser, or the clip cannot be read.
std::optional<KeptTextCheck> CheckAddedTake(const BuildState& state, const std::vector<AudioItemRecord>& records,
                                            const std::string& fileName, const std::filesystem::path& clip,
                                            const std::string& text);

// The unknown words of each text, each word named once, at the first text
// that has it: for each text, the words first met there.
std::vector<std::vector<std::string>> FirstUnknownWords(const std::vector<std::string>& texts);

// "the recogniser does not know 'h323': write it as it is said"
std::string UnknownWordsAdvice(const std::vector<std::string>& unknown);

}  // namespace adlib_tool

#endif
