// A take's text check as the build state keeps it: the result, and what it
// was made of (the clip's content hash, its text and the voice's texts),
// so that a build checks again only a clip or a text that changed.
#ifndef ADLIB_TOOLS_VOICE_KEPT_TEXT_CHECK_H
#define ADLIB_TOOLS_VOICE_KEPT_TEXT_CHECK_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/recording_finding.h"
#include "media/text_recogniser.h"

namespace adlib_tool {

struct KeptTextCheck {
    // TextCheckKey (voice_text_checks.h) of what the check was made of.
    std::string key;
    TextCheck check;
    // The line that fits the take better (check.soundsLike), by its id and
    // text as written.
    std::uint16_t soundsLikeId = 0;
    std::string soundsLikeText;
    bool operator==(const KeptTextCheck& other) const;
};

// "#4: goodbye", the better fit as messages name it; empty for none.
std::string SoundsLikeText(const KeptTextCheck& kept);

// What check, the report and the build say of the take: empty when it
// says its text ("text not checked: ..." and "the words may not match the
// text; sounds like #4: goodbye" otherwise).
std::string KeptTextCheckMessage(const KeptTextCheck& kept);

// What check, the report and the build's summary count as a warning of
// the item: a take that may not say its text, or one whose text could not
// be checked (a word the dictionary lacks, a narrowband take); none for a
// take that says it, nor in a build without the recogniser.
std::optional<RecordingFinding> TextCheckFinding(const KeptTextCheck& kept);

// One field of the state file, and back; none when the field is broken.
std::string KeptTextCheckField(const KeptTextCheck& kept);
std::optional<KeptTextCheck> ReadKeptTextCheck(const std::string& field);

}  // namespace adlib_tool

#endif
