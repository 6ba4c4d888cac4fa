/*
 * Decides whether a take is put to the recogniser, and words the outcome. CheckClipText reads the
 * file and hands its samples to CheckSamplesText. Both let a recogniser whose status is not ok
 * answer first, ahead of a complaint about file or rate.
 */
#include "media/clip_text_check.h"

namespace adlib_tool {

namespace {
constexpr unsigned kRecogniserRate = 16000;
}

TextCheck CheckSamplesText(TextRecogniser& recogniser, const SpeechSamples& take, const std::string& text,
                           std::optional<std::size_t> own) {
    // Nothing here resamples, so a working recogniser is given 16000 Hz takes only.
    if (!recogniser.status().ok() || take.rate == kRecogniserRate)
        return recogniser.Check(take.samples.data(), take.samples.size(), text, own);
    TextCheck check;
    // 8000 Hz gives kNarrowband; 44100 Hz gives the message with the rate.
    check.notChecked = take.rate < kRecogniserRate ? std::string(kNarrowband)
                                                    : "the recogniser takes 16 kHz takes, not " +
                                                          std::to_string(take.rate) + " Hz";
    return check;
}

TextCheck CheckClipText(TextRecogniser& recogniser, const std::string& clip, const std::string& text,
                        std::optional<std::size_t> own) {
    // The clip is not even opened here.
    if (!recogniser.status().ok()) return recogniser.Check(nullptr, 0, text, own);
    const Result<SpeechSamples> take = ReadSpeechSamples(clip);
    if (!take.ok()) {
        TextCheck check;
        check.notChecked = "cannot read the clip: " + take.message();
        return check;
    }
    return CheckSamplesText(recogniser, take.value(), text, own);
}

std::string TextCheckMessage(const TextCheck& check, const std::string& other) {
    switch (check.verdict) {
        case TextVerdict::Matches:
            return {};
        case TextVerdict::NotChecked:
            return "text not checked: " + check.notChecked;
        case TextVerdict::MayNotMatch:
            break;
    }
    std::string message = kWordsMayNotMatch;
    // Without a name from the caller, the likeness goes unmentioned.
    if (check.soundsLike && !other.empty()) message += "; sounds like " + other;
    return message;
}

}  // namespace adlib_tool
