// `adlib verify`: whether each take of a built voice says its text, with
// the evidence (score, decision, the line that fits better, the aligned
// words and their times). The texts are those the build state keeps; a
// check the state keeps for the clip as it is now is taken as it stands,
// any other is made now (and not kept: verify writes nothing).
#ifndef ADLIB_TOOLS_VOICE_VOICE_VERIFY_H
#define ADLIB_TOOLS_VOICE_VOICE_VERIFY_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "voice/kept_text_check.h"

namespace adlib_tool {

struct VerifiedItem {
    AudioItemRecord record{};
    std::string text;                     // as the build state keeps it; empty when the line has none
    std::optional<KeptTextCheck> result;  // none when there is no text to check
    bool kept = false;                    // the build state's check, for the clip as it is now
};

// The items of `records` picked by `chosen` (indices; all when empty),
// each checked as the build would check it. `folder` is the voice's.
std::vector<VerifiedItem> VerifyVoice(const std::filesystem::path& folder, const std::vector<AudioItemRecord>& records,
                                      const std::vector<std::size_t>& chosen, unsigned workers);

}  // namespace adlib_tool

#endif
