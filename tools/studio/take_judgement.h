// A take judged as soon as it is saved: conformed as the build will
// conform it (the line's settings over the command's options), delivered
// as the engine will get it, and measured there with check's level flags
// and the report's loudness and true peak; the recording's own warnings
// in conform's words; the room tone recorded before it gives the noise
// floor and the speech-to-noise ratio, in the words of conform's "noise"
// finding.
#ifndef ADLIB_TOOLS_STUDIO_TAKE_JUDGEMENT_H
#define ADLIB_TOOLS_STUDIO_TAKE_JUDGEMENT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "clip/clip_flags.h"
#include "media/conform.h"
#include "media/text_recogniser.h"

namespace adlib_tool {

// A word of the prompt's text where the text check found it, in seconds
// of the take as recorded.
struct TakeWord {
    std::string word;
    double start = 0;
    double end = 0;
};

struct TakeJudgement {
    std::string failure;  // the take could not be conformed; nothing else is set
    double seconds = 0;           // as recorded
    double deliveredSeconds = 0;  // as the engine gets it
    double recordedLufs = 0;      // as recorded; -inf when silent
    double lufs = 0;              // as delivered; -inf when silent
    bool ungated = false;         // a short clip, measured ungated (kept out of the running median)
    double truePeak = 0;          // dBTP as delivered
    std::optional<double> floorDbfs;  // the noise floor at the clip's level, as a build keeps it
    std::optional<double> snrDb;      // the speech's level above that floor
    bool roomTone = false;            // the floor is the room tone's, not conform's estimate
    std::optional<double> targetLufs;
    std::optional<double> gainDb;     // what conform applied for the target
    std::string textCheck = "text not checked";  // what the text check says of the take
    std::vector<TakeWord> words;      // the text's words as aligned to the take
    double trimmedSeconds = 0;        // cut from the take's start by --trim (delivered time + this = recorded time)
    std::vector<LevelFlag> flags;     // everything found, in the words the other commands use
    std::vector<std::string> notes;   // what conform notes besides warnings
};

// What the text check needs of a take's prompt: its words, and the voice's
// texts (every manifest line's, in order) the recogniser was made with.
struct TextToCheck {
    TextRecogniser* recogniser = nullptr;  // none: the text is not checked
    std::string text;                      // the prompt's text= (empty: nothing to check)
    std::optional<std::size_t> own;        // the prompt's line among the voice's texts
    std::vector<std::uint16_t> ids;        // the id of each of the voice's texts' lines
    std::vector<std::string> texts;        // the voice's texts
};

// The room tone is mono float at the take's rate (empty when none was
// recorded). `scratch` as for DeliveredWave.
TakeJudgement JudgeTake(const std::filesystem::path& take, const std::vector<float>& roomTone,
                        const ConformOptions& options, const std::filesystem::path& scratch,
                        const TextToCheck& text = {});

// The take as the engine will deliver it: 16 kHz 16-bit PCM as a WAVE
// file's bytes. `scratch` is a file the studio may write and remove, used
// where the clip's format needs the library to expand it.
Result<std::string> DeliveredWave(const std::filesystem::path& take, const ConformOptions& options,
                                  const std::filesystem::path& scratch);

}  // namespace adlib_tool

#endif
