// conform's whole path on arbitrary bytes: the input's first byte chooses
// the options (format, --trim, --loudness, --dither, the channel), the rest
// is the recording, read through libsndfile's virtual I/O from memory,
// checked, mixed, resampled, trimmed, measured and written to memory.
// Every input ends in a clip or a ConformError; a clip is a WAVE file the
// library accepts: the 44-byte header for its format, then data of even
// length holding the samples the result states.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/clip_writer.h"
#include "media/conform.h"
#include "media/recording_reader.h"

namespace {

using adlib_tool::TargetFormat;

void Require(bool condition) {
    if (!condition) std::abort();
}

// What a harness run affords: recordings stating more samples than this
// are left out (conform streams any length; the fuzzer wants many inputs
// a second, not one long one).
constexpr std::uint64_t kMostSamples = 1u << 21;

adlib_tool::ConformOptions OptionsFrom(std::uint8_t bits) {
    adlib_tool::ConformOptions options;
    switch (bits & 3) {
        case 0: options.formatChosen = false; break;
        case 1: options.formatChosen = true; options.format = TargetFormat::Pcm16; break;
        case 2: options.formatChosen = true; options.format = TargetFormat::MuLaw; break;
        default: options.formatChosen = true; options.format = TargetFormat::ALaw; break;
    }
    options.trim = (bits & 4) != 0;
    if (bits & 8) options.loudnessLufs = (bits & 16) ? -16.0 : -23.0;
    options.dither = (bits & 32) != 0;
    if (bits & 64) {
        options.channel.mix = false;
        options.channel.index = (bits & 128) ? 1 : 0;
    }
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const adlib_tool::ConformOptions options = OptionsFrom(data[0]);
    const adlib_tool::RecordingInput input = adlib_tool::RecordingInput::Memory("input", data + 1, size - 1);
    try {
        const adlib_tool::RecordingReader probe(input);
        if (probe.info().frames * probe.info().channels > kMostSamples) return 0;
    } catch (const adlib_tool::ConformError&) {
        return 0;
    }
    std::vector<std::uint8_t> clip;
    adlib_tool::ConformResult result;
    try {
        result = adlib_tool::Conform(input, adlib_tool::ClipOutput::Memory("clip", clip), options);
    } catch (const adlib_tool::ConformError&) {
        Require(clip.empty());  // nothing is handed out on a failure
        return 0;
    }
    Require(clip.size() >= 44 && clip.size() % 2 == 0);
    const std::size_t width = result.outputFormat == TargetFormat::Pcm16 ? 2 : 1;
    const std::size_t dataBytes = clip.size() - 44;
    const std::string header = adlib_tool::ClipHeader(result.outputFormat, static_cast<std::uint32_t>(dataBytes));
    Require(std::memcmp(clip.data(), header.data(), 44) == 0);
    Require(result.outputSamples > 0 && result.outputSamples == dataBytes / width);
    if (result.loudnessAfter) Require(*result.loudnessAfter > -70.5 && *result.loudnessAfter < 1.0);
    if (result.truePeakAfter && !result.loudnessSilent) Require(*result.truePeakAfter <= 0.0);
    return 0;
}
