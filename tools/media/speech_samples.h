// A clip's samples for the recogniser: mono, 16-bit, at the file's rate.
#ifndef ADLIB_TOOLS_MEDIA_SPEECH_SAMPLES_H
#define ADLIB_TOOLS_MEDIA_SPEECH_SAMPLES_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace adlib_tool {

struct SpeechSamples {
    std::vector<std::int16_t> samples;  // the channels mixed
    unsigned rate = 0;
};

// Reads the file whole (any format conform reads); fails saying why,
// naming the file.
Result<SpeechSamples> ReadSpeechSamples(const std::string& path);

}  // namespace adlib_tool

#endif
