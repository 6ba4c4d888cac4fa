// The conform pipeline: read in blocks, mix down to one channel, resample
// to the target rate, quantise or G.711-encode, (cut silence for --trim),
// write atomically. A recording already in an accepted form is copied
// sample for sample instead. --loudness is in conform_loudness.cpp.
#include "media/conform.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/count_text.h"
#include "base/wave_formats.h"
#include "media/block_reader.h"
#include "media/clip_encoder.h"
#include "media/clip_writer.h"
#include "media/conform_steps.h"
#include "media/recording_reader.h"
#include "media/resampler.h"
#include "media/silence_trim.h"
#include "media/spill_file.h"

namespace adlib_tool {
namespace {

StoredSamples StoredFor(ClipFormat format) {
    switch (format) {
        case ClipFormat::ALaw: return StoredSamples::ALaw;
        case ClipFormat::MuLaw: return StoredSamples::MuLaw;
        case ClipFormat::Pcm16: break;
    }
    return StoredSamples::Pcm16;
}

void CopySamples(RecordingReader& reader, ClipSink& writer, ClipFormat format, SourceScan& scan,
                 NoiseFloorMeter& floor) {
    if (format == ClipFormat::Pcm16) {
        std::vector<std::int16_t> samples(kBlockFrames);
        std::vector<std::uint8_t> bytes(2 * kBlockFrames);
        std::vector<float> levels(kBlockFrames);
        while (const std::size_t got = reader.ReadShort(samples.data(), kBlockFrames)) {
            for (std::size_t i = 0; i < got; ++i) {
                const auto bits = static_cast<std::uint16_t>(samples[i]);
                bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
                levels[i] = static_cast<float>(samples[i]) / 32768.0f;
            }
            floor.Add(levels.data(), got);
            scan.Add(levels.data(), got);
            writer.Write(bytes.data(), 2 * got);
        }
        scan.Finish();
    } else {
        std::vector<std::uint8_t> codes(kBlockFrames);
        while (const std::size_t got = reader.ReadStoredBytes(codes.data(), kBlockFrames)) writer.Write(codes.data(), got);
    }
}

// The clip made from the spill of its signal, for a --trim that follows
// the noise floor, which must be known before the first sample is cut.
// False when the trim found only silence (nothing is written then).
bool MakeFromSpill(SpillFile& spill, const ClipOutput& output, const ConformOptions& options, const Plan& plan,
                   bool trim, double trimBelowDbfs, ConformResult& result) {
    const std::unique_ptr<ClipSink> writer = OpenClipSink(output, plan.format, options.syncClip, options.keepExistingClip);
    SilenceTrimmer trimmer(*writer, trim, plan.rate, BytesPerSample(plan.format), SilenceLevelOf(trimBelowDbfs));
    StoredEncoder encode(plan.format, options.dither, 0.0);
    std::vector<float> block(kBlockFrames);
    spill.Rewind();
    while (const std::size_t got = spill.Read(block.data(), block.size())) {
        encode.Encode(block.data(), got, trimmer.needsLevels());
        trimmer.Put(encode.bytes(), encode.levels(), got);
    }
    if (!trimmer.soundSeen()) return false;
    result.trimThresholdDbfs = trimBelowDbfs;
    result.trimmedLeading = trimmer.leadingCut();
    result.trimmedTrailing = trimmer.trailingCut();
    writer->Commit(trimmer.KeptBytes());
    result.outputSamples = writer->dataBytes() / BytesPerSample(plan.format);
    return true;
}

// --trim without --loudness: the recording is read once, into a spill and
// its floor measured, and the clip made from the spill.
void ConformTrimmedToFloor(RecordingReader& reader, const ClipOutput& output, const ConformOptions& options,
                           const Plan& plan, ConformResult& result) {
    const std::unique_ptr<SpillFile> spill = OpenSpill(output);
    NoiseFloorMeter floor(plan.rate);
    const SourceScan scan = ForEachMonoBlock(reader, options.channel, plan.rate, options.readAhead, [&](const float* samples, std::size_t count) {
        spill->Write(samples, count);
        floor.Add(samples, count);
    });
    NoteSource(scan, options, result);
    result.noiseFloor = floor.Measure();
    const double below = TrimThresholdDbfs(options, result.noiseFloor, 0.0);
    if (MakeFromSpill(*spill, output, options, plan, true, below, result)) return;
    // Nothing above the threshold (a pause, a room tone): kept whole.
    MakeFromSpill(*spill, output, options, plan, false, below, result);
    result.trimKeptWhole = true;
}

// A conform without --loudness. False when --trim found only silence
// (nothing is written then): the caller conforms the clip whole.
bool ConformPlain(RecordingReader& reader, const ClipOutput& output, const ConformOptions& options, const Plan& plan,
                  bool trim, double trimBelowDbfs, ConformResult& result) {
    const std::unique_ptr<ClipSink> writer = OpenClipSink(output, plan.format, options.syncClip, options.keepExistingClip);
    SilenceTrimmer trimmer(*writer, trim, plan.rate, BytesPerSample(plan.format), SilenceLevelOf(trimBelowDbfs));
    SourceScan scan(reader.info().channels);
    NoiseFloorMeter floor(plan.rate);
    if (plan.copy) {
        CopySamples(reader, *writer, plan.format, scan, floor);
    } else {
        StoredEncoder encode(plan.format, options.dither, 0.0);
        const bool levels = trimmer.needsLevels();
        scan = ForEachMonoBlock(reader, options.channel, plan.rate, options.readAhead, [&](const float* samples, std::size_t count) {
            floor.Add(samples, count);
            encode.Encode(samples, count, levels);
            trimmer.Put(encode.bytes(), encode.levels(), count);
        });
    }
    if (!trimmer.soundSeen()) return false;
    NoteSource(scan, options, result);
    // G.711 codes copied as they are were never decoded: no floor.
    if (!(plan.copy && IsG711(plan.format))) result.noiseFloor = floor.Measure();
    result.trimThresholdDbfs = trimBelowDbfs;
    result.trimmedLeading = trimmer.leadingCut();
    result.trimmedTrailing = trimmer.trailingCut();
    writer->Commit(trimmer.KeptBytes());
    result.outputSamples = writer->dataBytes() / BytesPerSample(plan.format);
    return true;
}

}  // namespace

ConformResult ConformFile(const std::string& input, const std::string& output, const ConformOptions& options) {
    return ConformFile(RecordingInput::File(input), ClipOutput::File(output), options);
}

ConformResult ConformFile(const RecordingInput& input, const ClipOutput& output, const ConformOptions& options) {
    std::error_code error;
    if (std::filesystem::exists(output.path, error) && std::filesystem::equivalent(input.path, output.path, error))
        throw ConformError(output.path + ": is the input itself; a recording is never written over");
    return Conform(input, output, options);
}

Plan Decide(const RecordingInfo& info, const ConformOptions& options) {
    ClipFormat format = options.format;
    if (!options.formatChosen) {
        format = ClipFormat::Pcm16;
        if (info.rate == adlib::kG711Rate && info.channels == 1 && info.stored == StoredSamples::ALaw) format = ClipFormat::ALaw;
        if (info.rate == adlib::kG711Rate && info.channels == 1 && info.stored == StoredSamples::MuLaw) format = ClipFormat::MuLaw;
    }
    const unsigned rate = IsG711(format) ? adlib::kG711Rate : adlib::kDeliveredRate;
    const bool copy = !options.trim && !options.loudnessLufs && info.channels == 1 && info.rate == rate &&
                      info.stored == StoredFor(format);
    return Plan{format, rate, copy};
}

namespace {

ConformResult ConformRecording(const RecordingInput& input, const ClipOutput& output, const ConformOptions& options) {
    auto reader = std::make_unique<RecordingReader>(input);
    const RecordingInfo info = reader->info();
    if (!options.channel.mix && options.channel.index >= info.channels)
        throw ConformError(input.name + ": has " +
                           Counted(static_cast<std::size_t>(info.channels), "channel", "channels") +
                           ", so there is no channel " + std::to_string(options.channel.index + 1));
    const Plan plan = Decide(info, options);
    const auto samples = static_cast<std::uint64_t>(
        std::llround(static_cast<double>(info.frames) * plan.rate / static_cast<double>(info.rate)));
    if (samples == 0)
        throw ConformError(input.name + ": is too short to make a clip: " +
                           Counted(static_cast<std::size_t>(info.frames), "frame", "frames") +
                           " at " + std::to_string(info.rate) + (info.frames == 1 ? " Hz gives" : " Hz give") +
                           " no sample at " + std::to_string(plan.rate) + " Hz");

    ConformResult result;
    result.inputFrames = info.frames;
    result.inputRate = info.rate;
    result.inputChannels = info.channels;
    result.outputFormat = plan.format;
    result.outputRate = plan.rate;
    result.copiedSampleExact = plan.copy;

    if (options.loudnessLufs) {
        ConformToLoudness(*reader, output, options, plan, result);
        return result;
    }
    if (options.trim && !options.trimBelowDbfs) {
        ConformTrimmedToFloor(*reader, output, options, plan, result);
        return result;
    }
    const double trimBelow = TrimThresholdDbfs(options, std::nullopt, 0.0);
    if (ConformPlain(*reader, output, options, plan, options.trim, trimBelow, result)) return result;
    // --trim found nothing above its threshold (a pause, a room tone):
    // such a clip is meant as it is, so it is kept whole, from a fresh read.
    reader = std::make_unique<RecordingReader>(input);
    ConformPlain(*reader, output, options, plan, false, trimBelow, result);
    result.trimKeptWhole = true;
    return result;
}

}  // namespace

ConformResult Conform(const RecordingInput& input, const ClipOutput& output, const ConformOptions& options) {
    try {
        return ConformRecording(input, output, options);
    } catch (const ConformError&) {
        // Caught ahead of std::exception, from which ConformError derives; otherwise the handler
        // below would put the input's name in front of a message that already names its file.
        throw;
    } catch (const std::exception& error) {
        // The meters and the resampler fail with std::runtime_error, an
        // allocation with std::bad_alloc: named like every other failure.
        throw ConformError(input.name + ": " + error.what());
    }
}

}  // namespace adlib_tool
