// Whether a take says its text, judged by a speech recogniser
// (pocketsphinx with its US English model, where the build found them).
//
// The take is decoded three times: against a grammar that holds only its
// own sentence (a forced alignment, which gives each word's times); with
// the phone loop, the best that any sounds could do; and against a grammar
// of all the voice's texts. The score is the alignment's acoustic score
// less the phone loop's, per 10 ms frame: near 0 when the words fit the
// sound about as well as free phones do, far below when they do not. A
// failed alignment, or a score under kTextScoreThreshold, is the warning
// "the words may not match the text"; another line's text that fits the
// take better than its own is named ("sounds like #K: TEXT").
//
// A decoder is not thread-safe: each worker holds its own TextRecogniser.
#ifndef ADLIB_TOOLS_MEDIA_TEXT_RECOGNISER_H
#define ADLIB_TOOLS_MEDIA_TEXT_RECOGNISER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace adlib_tool {

// The threshold under which a score is a warning: the take's own words fit
// it worse than free phones do. Calibrated on 563 real 16 kHz prompts of a
// professional speaker (bench/text_check.sh, docs/performance.md): there
// about 1% of right takes fall under it, and with the other lines' texts
// the decision flags nearly 9 in 10 takes of another prompt. A higher
// threshold finds more changed words at many more false alarms.
constexpr double kTextScoreThreshold = 0.0;

struct AlignedWord {
    std::string word;
    double start = 0.0;  // seconds from the clip's start
    double end = 0.0;
};

enum class TextVerdict { Matches, MayNotMatch, NotChecked };

struct TextCheck {
    TextVerdict verdict = TextVerdict::NotChecked;
    // Why the text was not checked: kNoRecogniser, kNarrowband or the
    // words the dictionary lacks (UnknownWordsMessage).
    std::string notChecked;
    bool aligned = false;   // the take's own grammar reached its end
    double score = 0.0;     // meaningful when aligned
    // The voice's text (an index into the texts the recogniser was made
    // with) that fits the take better than its own.
    std::optional<std::size_t> soundsLike;
    std::vector<AlignedWord> words;  // when aligned
};

constexpr const char* kNoRecogniser = "this build has no recogniser";
constexpr const char* kNarrowband = "narrowband";
constexpr const char* kWordsMayNotMatch = "the words may not match the text";

// Whether this build has the recogniser and its model.
bool HaveRecogniser();

// The words (as SpokenWords gives them) that the recogniser's dictionary
// lacks, each once, in their order; none without a recogniser.
std::vector<std::string> UnknownWords(const std::vector<std::string>& words);

// "the recogniser does not know 'h323'" (and "'a', 'b'" for several).
std::string UnknownWordsMessage(const std::vector<std::string>& unknown);

class TextRecogniser {
public:
    // `voiceTexts`: the texts of all the voice's lines (as written; empty
    // for a line without one), for the grammar of all texts.
    explicit TextRecogniser(const std::vector<std::string>& voiceTexts);
    ~TextRecogniser();
    TextRecogniser(const TextRecogniser&) = delete;
    TextRecogniser& operator=(const TextRecogniser&) = delete;

    // Done when the decoder is ready; else why it is not (every Check is
    // then "text not checked" with that reason).
    const Done& status() const { return status_; }

    // Checks mono 16 kHz samples against `text` (as written). `own` is the
    // take's line among the voice's texts, if it is one of them: another
    // line with the same words is no better fit.
    TextCheck Check(const std::int16_t* samples, std::size_t count, const std::string& text,
                    std::optional<std::size_t> own = std::nullopt);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    Done status_;
};

}  // namespace adlib_tool

#endif
