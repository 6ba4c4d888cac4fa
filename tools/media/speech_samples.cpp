/*
 * Reads a recording in blocks through RecordingReader, averages each frame's channels into one
 * sample and turns a ConformError into a failed Result.
 */
#include "media/speech_samples.h"

#include "media/conform.h"
#include "media/recording_reader.h"

namespace adlib_tool {

Result<SpeechSamples> ReadSpeechSamples(const std::string& path) {
    SpeechSamples out;
    try {
        RecordingReader reader(path);
        const RecordingInfo& info = reader.info();
        out.rate = info.rate;
        const std::size_t channels = info.channels ? info.channels : 1;
        std::vector<std::int16_t> block(4096 * channels);
        out.samples.reserve(static_cast<std::size_t>(info.frames));
        for (;;) {
            const std::size_t got = reader.ReadShort(block.data(), 4096);
            if (got == 0) break;
            for (std::size_t frame = 0; frame < got; ++frame) {
                long sum = 0;
                for (std::size_t c = 0; c < channels; ++c) sum += block[frame * channels + c];
                // The mean of 16-bit values fits 16 bits. channels is cast to long so that a
                // negative sum is divided as a signed number; the fraction is dropped toward zero:
                // 100 and -3 give 48.
                out.samples.push_back(static_cast<std::int16_t>(sum / static_cast<long>(channels)));
            }
        }
    } catch (const ConformError& error) {
        return Failed(error.what());
    }
    return out;
}

}  // namespace adlib_tool
