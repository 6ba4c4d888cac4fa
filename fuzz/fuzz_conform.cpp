// conform's whole path on arbitrary bytes: the input's first byte chooses
// the options (format, --trim, --loudness, --dither, the channel), the rest
// is the recording, read through libsndfile's virtual I/O from memory,
// checked, mixed, resampled, trimmed, measured and written to memory.
// Every input ends in a clip or a ConformError; a clip is a WAVE file the
// library accepts: the 44-byte header for its format, then data of even
// length holding the samples the result states. What conform says of the
// clip's loudness and true peak must hold on the clip as written: it is
// loaded whole through the library, as an engine loads it, and measured.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adlib.h"
#include "audio/clip_delivery.h"
#include "catalog/audio_catalog.h"
#include "fuzz_file.h"
#include "media/clip_writer.h"
#include "media/conform.h"
#include "media/conform_report.h"
#include "media/loudness_meter.h"
#include "media/recording_reader.h"

namespace {

using adlib_tool::ClipFormat;

void Require(bool condition) {
    if (!condition) std::abort();
}

// What a harness run affords: recordings stating more samples than this
// are left out (conform streams any length; the fuzzer wants many inputs
// a second, not one long one).
constexpr std::uint64_t kMostSamples = 1u << 21;
// Conform reads 16384 frames of every channel at a time: for hundreds of
// channels that is tens of MB a block, which the sanitizer's allocator in
// a fuzzing run refuses (the tool itself conforms such files).
constexpr unsigned kMostChannels = 64;

adlib_tool::ConformOptions OptionsFrom(std::uint8_t bits) {
    adlib_tool::ConformOptions options;
    switch (bits & 3) {
        case 0: options.formatChosen = false; break;
        case 1: options.formatChosen = true; options.format = ClipFormat::Pcm16; break;
        case 2: options.formatChosen = true; options.format = ClipFormat::MuLaw; break;
        default: options.formatChosen = true; options.format = ClipFormat::ALaw; break;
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

// The loudness and true peak of the clip as the library delivers it.
adlib_tool::Loudness MeasureDelivered(const std::vector<std::uint8_t>& clip, double& truePeak) {
    const adlib_fuzz::PlacedFiles placed;
    const std::string name =
        adlib_fuzz::LibraryName(adlib_fuzz::WriteScratchFile("clip.wav", clip.data(), clip.size()));
    const adlib::AudioCatalog catalog;
    AudioClip loaded{};
    Require(adlib::LoadAudio(catalog, name.c_str(), &loaded, 1) == ADLIB_OK);
    std::vector<std::int16_t> samples(loaded.pcmLength / 2);
    if (!samples.empty()) std::memcpy(samples.data(), loaded.pcmBuffer, 2 * samples.size());
    adlib_tool::LoudnessMeter meter(16000);
    meter.Add(samples.data(), samples.size());
    adlib::ClearAudio(&loaded);
    truePeak = meter.TruePeakDb();
    return meter.Measure();
}

bool Says(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const adlib_tool::ConformOptions options = OptionsFrom(data[0]);
    const adlib_tool::RecordingInput input = adlib_tool::RecordingInput::Memory("input", data + 1, size - 1);
    try {
        const adlib_tool::RecordingReader probe(input);
        if (probe.info().frames * probe.info().channels > kMostSamples) return 0;
        if (probe.info().channels > kMostChannels) return 0;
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
    const std::size_t width = result.outputFormat == ClipFormat::Pcm16 ? 2 : 1;
    const std::size_t dataBytes = clip.size() - 44;
    const std::string header = adlib_tool::ClipHeader(result.outputFormat, static_cast<std::uint32_t>(dataBytes));
    Require(std::memcmp(clip.data(), header.data(), 44) == 0);
    Require(result.outputSamples > 0 && result.outputSamples == dataBytes / width);
    // Below the gate only where the true-peak ceiling held the gain down.
    if (result.loudnessAfter)
        Require((*result.loudnessAfter > -70.5 || (std::isinf(*result.loudnessAfter) && result.heldByPeakCeiling)) &&
                *result.loudnessAfter < 1.0);
    if (!result.truePeakAfter || result.loudnessSilent) return 0;
    // The figures are the written clip's, and the ceiling holds on it or
    // the output says that it does not.
    double truePeak = 0;
    const adlib_tool::Loudness delivered = MeasureDelivered(clip, truePeak);
    Require(std::fabs(truePeak - *result.truePeakAfter) < 0.01);
    Require(std::isinf(delivered.lufs) ? delivered.lufs == *result.loudnessAfter
                                       : std::fabs(delivered.lufs - *result.loudnessAfter) < 0.01);
    const std::vector<std::string> lines = adlib_tool::ConformReportLines(result, options);
    const bool overCeiling = truePeak > adlib_tool::kTruePeakCeilingDb;
    Require(result.overPeakCeiling == overCeiling);
    Require(Says(lines, "dBTP ceiling, which no gain tried could meet") == overCeiling);
    if (Says(lines, "true-peak ceiling held the gain")) Require(!overCeiling);
    return 0;
}
