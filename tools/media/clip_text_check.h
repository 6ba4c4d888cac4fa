// Whether one clip file says its text: what `build`, `verify` and the
// studio ask of each take.
#ifndef ADLIB_TOOLS_MEDIA_CLIP_TEXT_CHECK_H
#define ADLIB_TOOLS_MEDIA_CLIP_TEXT_CHECK_H

#include <cstddef>
#include <optional>
#include <string>

#include "media/speech_samples.h"
#include "media/text_recogniser.h"

namespace adlib_tool {

// Checks the samples of a take against `text`, with `recogniser` (made
// with the voice's texts; `own` is the take's line among them, if any). A
// take below 16 kHz is "narrowband"; one above is not the recogniser's.
TextCheck CheckSamplesText(TextRecogniser& recogniser, const SpeechSamples& take, const std::string& text,
                           std::optional<std::size_t> own = std::nullopt);

// The same for a clip file; one that cannot be read is "text not checked"
// with the reason.
TextCheck CheckClipText(TextRecogniser& recogniser, const std::string& clip, const std::string& text,
                        std::optional<std::size_t> own = std::nullopt);

// "text not checked: narrowband", "the words may not match the text;
// sounds like #4: goodbye" or "" for a take that says its text. `other`
// is the line that fits better, as the caller names it ("#4: goodbye").
std::string TextCheckMessage(const TextCheck& check, const std::string& other = {});

}  // namespace adlib_tool

#endif
