// The conform pipeline: read in blocks, mix down to one channel, resample
// to the target rate, (measure and gain for --loudness), quantise or
// G.711-encode, (cut silence for --trim), write atomically. A recording
// already in an accepted form is copied sample for sample instead.
#include "media/conform.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "media/background_meter.h"
#include "media/block_reader.h"
#include "media/clip_writer.h"
#include "media/g711_encoder.h"
#include "media/loudness_meter.h"
#include "media/quantiser.h"
#include "media/recording_reader.h"
#include "media/resampler.h"
#include "media/silence_trim.h"
#include "media/spill_file.h"

namespace adlib_tool {
namespace {

constexpr std::size_t kBlockFrames = 16384;
constexpr double kPeakCeilingDb = -1.0;
// Quantisation (G.711 above all) moves the true peak a little from what
// the gain predicts; a clip found above the ceiling is made again with
// the gain lowered by the excess, at most this many times.
constexpr int kGainAttempts = 4;
constexpr double kPcm16PeakMargin = 0.002;
constexpr unsigned kDeliveredRate = 16000;

struct Plan {
    TargetFormat format;
    unsigned rate;
    bool copy;
};

bool IsG711(TargetFormat format) { return format != TargetFormat::Pcm16; }

StoredSamples StoredFor(TargetFormat format) {
    switch (format) {
        case TargetFormat::ALaw: return StoredSamples::ALaw;
        case TargetFormat::MuLaw: return StoredSamples::MuLaw;
        case TargetFormat::Pcm16: break;
    }
    return StoredSamples::Pcm16;
}

Plan Decide(const RecordingInfo& info, const ConformOptions& options) {
    TargetFormat format = options.format;
    if (!options.formatChosen) {
        format = TargetFormat::Pcm16;
        if (info.rate == 8000 && info.channels == 1 && info.stored == StoredSamples::ALaw) format = TargetFormat::ALaw;
        if (info.rate == 8000 && info.channels == 1 && info.stored == StoredSamples::MuLaw) format = TargetFormat::MuLaw;
    }
    const unsigned rate = IsG711(format) ? 8000 : 16000;
    const bool copy = !options.trim && !options.loudnessLufs && info.channels == 1 && info.rate == rate &&
                      info.stored == StoredFor(format);
    return Plan{format, rate, copy};
}

// Every block of the recording as one channel at the target rate.
void ForEachMonoBlock(RecordingReader& reader, const ChannelChoice& channel, unsigned rate,
                      const std::function<void(const float*, std::size_t)>& consume) {
    const RecordingInfo& info = reader.info();
    std::unique_ptr<Resampler> resampler;
    try {
        if (info.rate != rate) resampler = std::make_unique<Resampler>(info.rate, rate, info.frames);
        MonoBlockReader blocks(reader, channel, kBlockFrames);
        std::vector<float> mono;
        while (blocks.Next(mono)) {
            if (!resampler) {
                consume(mono.data(), mono.size());
                continue;
            }
            std::size_t count = 0;
            const float* converted = resampler->Process(mono.data(), mono.size(), count);
            if (count > 0) consume(converted, count);
        }
        if (resampler) {
            std::size_t count = 0;
            const float* converted = resampler->Finish(count);
            if (count > 0) consume(converted, count);
        }
    } catch (const ConformError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw ConformError(reader.path() + ": " + error.what());
    }
}

// Float blocks at the target rate to stored samples, handed to a trimmer
// (and so to the clip) and, as the library will deliver them, to a meter.
class ClipEncoder {
public:
    ClipEncoder(TargetFormat format, bool dither, double gainDb, SilenceTrimmer* trimmer, BackgroundMeter* meter)
        : format_(format),
          quantiser_(dither, static_cast<float>(std::pow(10.0, gainDb / 20.0))),
          trimmer_(trimmer),
          meter_(meter),
          delivery_(format == TargetFormat::ALaw) {}

    void Put(const float* samples, std::size_t count) {
        const bool levels = trimmer_ && trimmer_->needsLevels();
        pcm_.resize(count);
        levels_.resize(count);
        quantiser_.Convert(samples, count, pcm_.data());
        if (format_ == TargetFormat::Pcm16) {
            bytes_.resize(2 * count);
            for (std::size_t i = 0; i < count; ++i) {
                const auto bits = static_cast<std::uint16_t>(pcm_[i]);
                bytes_[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
                bytes_[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
            }
            if (levels)
                for (std::size_t i = 0; i < count; ++i) levels_[i] = std::abs(static_cast<int>(pcm_[i]));
            if (meter_) meter_->Add(pcm_.data(), count);
        } else {
            const bool aLaw = format_ == TargetFormat::ALaw;
            bytes_.resize(count);
            for (std::size_t i = 0; i < count; ++i) bytes_[i] = aLaw ? EncodeALaw(pcm_[i]) : EncodeMuLaw(pcm_[i]);
            if (levels)
                for (std::size_t i = 0; i < count; ++i)
                    levels_[i] = std::abs(static_cast<int>(aLaw ? ExpandALaw(bytes_[i]) : ExpandMuLaw(bytes_[i])));
            if (meter_) {
                delivery_.Add(bytes_.data(), count, delivered_);
                meter_->Add(delivered_.data(), delivered_.size());
            }
        }
        if (trimmer_) trimmer_->Put(bytes_.data(), levels_.data(), count);
    }

    void Finish() {
        if (meter_ && IsG711(format_)) {
            delivery_.Finish(delivered_);
            meter_->Add(delivered_.data(), delivered_.size());
        }
    }

private:
    TargetFormat format_;
    Quantiser quantiser_;
    SilenceTrimmer* trimmer_;
    BackgroundMeter* meter_;
    G711Delivery delivery_;
    std::vector<std::int16_t> pcm_;
    std::vector<int> levels_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::int16_t> delivered_;
};

void CopySamples(RecordingReader& reader, ClipWriter& writer, TargetFormat format) {
    if (format == TargetFormat::Pcm16) {
        std::vector<std::int16_t> samples(kBlockFrames);
        std::vector<std::uint8_t> bytes(2 * kBlockFrames);
        while (const std::size_t got = reader.ReadShort(samples.data(), kBlockFrames)) {
            for (std::size_t i = 0; i < got; ++i) {
                const auto bits = static_cast<std::uint16_t>(samples[i]);
                bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
            }
            writer.Write(bytes.data(), 2 * got);
        }
    } else {
        std::vector<std::uint8_t> codes(kBlockFrames);
        while (const std::size_t got = reader.ReadStoredBytes(codes.data(), kBlockFrames)) writer.Write(codes.data(), got);
    }
}

std::size_t BytesPerSample(TargetFormat format) { return format == TargetFormat::Pcm16 ? 2 : 1; }

void Finish(ClipWriter& writer, SilenceTrimmer& trimmer, const std::string& input, const Plan& plan,
            ConformResult& result) {
    const std::uint64_t kept = trimmer.KeptBytes(input);
    result.trimmedLeading = trimmer.leadingCut();
    result.trimmedTrailing = trimmer.trailingCut();
    writer.Commit(kept);
    result.outputSamples = writer.dataBytes() / BytesPerSample(plan.format);
}

std::string Folder(const std::string& output) {
    const std::filesystem::path parent = std::filesystem::path(output).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// --loudness: the signal at the target rate is kept in a spill file while
// it is measured as the library will deliver it; then the gain is applied.
void ConformToLoudness(RecordingReader& reader, const std::string& output, const ConformOptions& options,
                       const Plan& plan, ConformResult& result) {
    const std::string& input = reader.path();
    SpillFile spill(Folder(output), output);
    LoudnessMeter before(kDeliveredRate);
    float largest = 0;
    {
        BackgroundMeter measuring(before);
        ClipEncoder measure(plan.format, false, 0.0, nullptr, &measuring);
        ForEachMonoBlock(reader, options.channel, plan.rate, [&](const float* samples, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(samples[i]));
            spill.Write(samples, count);
            measure.Put(samples, count);
        });
        measure.Finish();
        measuring.Finish();
    }
    if (largest == 0) throw ConformError(input + ": is digital silence: --loudness has no loudness to measure");
    const double lufs = before.IntegratedLufs();
    const double peak = before.TruePeakDb();
    if (!std::isfinite(lufs) || !std::isfinite(peak))
        throw ConformError(input +
                           ": too short or too quiet for --loudness to measure (it needs 400 ms above -70 LUFS)");
    const double wanted = *options.loudnessLufs - lufs;
    result.loudnessBefore = lufs;
    std::vector<float> block(kBlockFrames);
    if (plan.format == TargetFormat::Pcm16) {
        // The library delivers 16-bit samples as they are, and rounding to
        // 16 bits moves neither the loudness nor the true peak by 0.001 dB
        // (the margin kept below the ceiling), so both follow from the
        // measurement and the gain without measuring again.
        const double gain = std::min(wanted, kPeakCeilingDb - kPcm16PeakMargin - peak);
        ClipWriter writer(output, plan.format, options.syncClip);
        SilenceTrimmer trimmer(writer, options.trim, plan.rate, BytesPerSample(plan.format));
        ClipEncoder encode(plan.format, options.dither, gain, &trimmer, nullptr);
        spill.Rewind();
        while (const std::size_t got = spill.Read(block.data(), block.size())) encode.Put(block.data(), got);
        result.loudnessAfter = lufs + gain;
        result.gainDb = gain;
        result.truePeakAfter = peak + gain;
        result.heldByPeakCeiling = gain < wanted - 0.005;
        Finish(writer, trimmer, input, plan, result);
        return;
    }
    // G.711 moves the peak by up to a few tenths of a dB: the clip is
    // measured again as the library will deliver it.
    double gain = std::min(wanted, kPeakCeilingDb - peak);
    for (int attempt = 1;; ++attempt) {
        ClipWriter writer(output, plan.format, options.syncClip);
        SilenceTrimmer trimmer(writer, options.trim, plan.rate, BytesPerSample(plan.format));
        LoudnessMeter after(kDeliveredRate);
        BackgroundMeter measuring(after);
        ClipEncoder encode(plan.format, options.dither, gain, &trimmer, &measuring);
        spill.Rewind();
        while (const std::size_t got = spill.Read(block.data(), block.size())) encode.Put(block.data(), got);
        encode.Finish();
        measuring.Finish();
        const double peakAfter = after.TruePeakDb();
        if (peakAfter > kPeakCeilingDb + 0.005 && attempt < kGainAttempts) {
            gain -= peakAfter - kPeakCeilingDb + 0.01;
            continue;
        }
        result.loudnessAfter = after.IntegratedLufs();
        result.gainDb = gain;
        result.truePeakAfter = peakAfter;
        result.heldByPeakCeiling = gain < wanted - 0.005;
        Finish(writer, trimmer, input, plan, result);
        return;
    }
}

}  // namespace

ConformResult ConformFile(const std::string& input, const std::string& output, const ConformOptions& options) {
    std::error_code error;
    if (std::filesystem::exists(output, error) && std::filesystem::equivalent(input, output, error))
        throw ConformError(output + ": is the input itself; a recording is never written over");
    RecordingReader reader(input);
    const RecordingInfo& info = reader.info();
    if (!options.channel.mix && options.channel.index >= info.channels)
        throw ConformError(input + ": has " + std::to_string(info.channels) +
                           (info.channels == 1 ? " channel" : " channels") + ", so there is no channel " +
                           std::to_string(options.channel.index + 1));
    const Plan plan = Decide(info, options);

    ConformResult result;
    result.inputFrames = info.frames;
    result.inputRate = info.rate;
    result.inputChannels = info.channels;
    result.outputFormat = plan.format;
    result.outputRate = plan.rate;
    result.copiedSampleExact = plan.copy;

    if (options.loudnessLufs) {
        ConformToLoudness(reader, output, options, plan, result);
        return result;
    }
    ClipWriter writer(output, plan.format, options.syncClip);
    SilenceTrimmer trimmer(writer, options.trim, plan.rate, BytesPerSample(plan.format));
    if (plan.copy) {
        CopySamples(reader, writer, plan.format);
    } else {
        ClipEncoder encode(plan.format, options.dither, 0.0, &trimmer, nullptr);
        ForEachMonoBlock(reader, options.channel, plan.rate,
                         [&](const float* samples, std::size_t count) { encode.Put(samples, count); });
        encode.Finish();
    }
    Finish(writer, trimmer, input, plan, result);
    return result;
}

}  // namespace adlib_tool
