// --loudness: the signal at the clip's rate is kept in a spill file while
// it is measured; then the clip is made from it with a gain, cut by --trim
// at that gain, and measured again as written and as the library delivers
// it. The gain follows that measurement until the written clip is at the
// target (or at the true-peak ceiling), so every figure reported is one of
// the clip as written.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "media/background_meter.h"
#include "media/clip_encoder.h"
#include "media/conform_steps.h"
#include "media/loudness_meter.h"
#include "media/silence_trim.h"
#include "media/spill_file.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

constexpr double kPeakCeilingDb = kTruePeakCeilingDb;
constexpr double kPeakAimDb = kPeakCeilingDb - 0.005;  // what a gain aims at below the ceiling
constexpr double kTargetTolerance = 0.05;              // LU from the target that the clip may land
constexpr double kHeldTolerance = 0.05;                // dB below the ceiling that counts as held by it
// Each attempt makes the clip from the spill at a gain and measures it;
// the next corrects the gain by what the last missed (trim and G.711
// quantisation move the loudness and the peak a little from what a gain
// predicts). One or two attempts are usual.
constexpr int kGainAttempts = 6;
constexpr unsigned kDeliveredRate = adlib::kDeliveredRate;
// The largest float that rounds to a 16-bit value without clipping.
constexpr float kLargestUnclipped = 32767.5f / 32768.0f;

struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool whole = true;   // nothing was cut
    bool silent = false; // --trim found nothing above -50 dBFS
};

struct Measured {
    Loudness loudness;
    double truePeak = 0;
};

// What --trim keeps of the spill at this gain: from 50 ms before the first
// sample at or above `below` as delivered to 50 ms after the last, as
// SilenceTrimmer decides it while streaming. The encoder runs over every
// sample in order, as the write does, so dither gives the same levels.
Span FindSpan(SpillFile& spill, std::uint64_t total, const Plan& plan, const ConformOptions& options, double gain,
              int below) {
    StoredEncoder encode(plan.format, options.dither, gain);
    std::vector<float> block(kBlockFrames);
    std::uint64_t at = 0;
    std::uint64_t first = total;
    std::uint64_t last = 0;
    spill.Rewind();
    while (const std::size_t got = spill.Read(block.data(), block.size())) {
        encode.Encode(block.data(), got, true);
        for (std::size_t i = 0; i < got; ++i) {
            if (encode.levels()[i] < below) continue;
            if (first == total) first = at + i;
            last = at + i;
        }
        at += got;
    }
    Span span{0, total, true, first == total};
    if (span.silent) return span;
    const std::uint64_t keep = plan.rate * kKeptSilenceMs / 1000;
    span.start = first - std::min(first, keep);
    span.end = std::min(total, last + 1 + keep);
    span.whole = span.start == 0 && span.end == total;
    return span;
}

// Encodes the spill at `gain`, hands the span's stored samples to `sink`
// and measures exactly those as the library delivers them:
// for an odd count of G.711 codes, with the last one repeated as the
// clip's data gets it.
Measured MakeSpan(SpillFile& spill, const Plan& plan, bool dither, double gain, const Span& span, ClipSink* sink,
                  bool truePeak = true) {
    LoudnessMeter meter(kDeliveredRate, truePeak);
    {
        BackgroundMeter measuring(meter);
        DeliveredFeed feed(plan.format, measuring);
        StoredEncoder encode(plan.format, dither, gain);
        const std::size_t width = BytesPerSample(plan.format);
        std::vector<float> block(kBlockFrames);
        std::uint64_t at = 0;
        std::uint8_t lastCode = 0;
        spill.Rewind();
        while (const std::size_t got = spill.Read(block.data(), block.size())) {
            encode.Encode(block.data(), got, false);
            const std::uint64_t from = std::max(at, span.start);
            const std::uint64_t to = std::min<std::uint64_t>(at + got, span.end);
            if (from < to) {
                const std::uint8_t* bytes = encode.bytes() + (from - at) * width;
                const auto count = static_cast<std::size_t>(to - from);
                if (sink) sink->Write(bytes, count * width);
                feed.Add(bytes, count);
                lastCode = bytes[count * width - 1];
            }
            at += got;
        }
        if (IsG711(plan.format) && (span.end - span.start) % 2 == 1) {
            if (sink) sink->Write(&lastCode, 1);
            feed.Add(&lastCode, 1);
        }
        feed.Finish();
        measuring.Finish();
    }
    return Measured{meter.Measure(), truePeak ? meter.TruePeakDb() : 0.0};
}

// The loudness of the span before any gain: as the library would deliver
// it, or, for a recording past full scale (which 16 bits would clip), as
// it stands.
double MeasureSpan(SpillFile& spill, const Plan& plan, const Span& span, bool pastFullScale) {
    if (!pastFullScale) return MakeSpan(spill, plan, false, 0.0, span, nullptr, false).loudness.lufs;
    LoudnessMeter meter(plan.rate, false);
    std::vector<float> block(kBlockFrames);
    std::uint64_t at = 0;
    spill.Rewind();
    while (const std::size_t got = spill.Read(block.data(), block.size())) {
        const std::uint64_t from = std::max(at, span.start);
        const std::uint64_t to = std::min<std::uint64_t>(at + got, span.end);
        if (from < to) meter.Add(block.data() + (from - at), static_cast<std::size_t>(to - from));
        at += got;
    }
    return meter.Measure().lufs;
}

void Record(const Measured& measured, ConformResult& result) {
    result.loudnessMethod = measured.loudness.method;
    result.loudnessSeconds = measured.loudness.seconds;
}

}  // namespace

void ConformToLoudness(RecordingReader& reader, const ClipOutput& output, const ConformOptions& options,
                       const Plan& plan, ConformResult& result) {
    const std::unique_ptr<SpillFile> spilled = OpenSpill(output);
    SpillFile& spill = *spilled;
    std::uint64_t total = 0;

    // The recording at the clip's rate into the spill, measured as the
    // library would deliver it without gain, and as it stands (floats): a
    // float recording past full scale is measured so, as 16 bits would
    // clip it.
    Measured before;
    bool pastFullScale = false;
    // The gain at which the signal's largest sample reaches full scale.
    // Above it quantising clips, and clipped samples hold the true peak
    // where it is whatever the gain: a correction by the peak's excess
    // alone would never bring it under the ceiling.
    double clipGain = std::numeric_limits<double>::infinity();
    {
        LoudnessMeter delivered(kDeliveredRate);
        LoudnessMeter standing(plan.rate, false);
        float largest = 0;
        NoiseFloorMeter floor(plan.rate);
        {
            BackgroundMeter measuringDelivered(delivered);
            BackgroundMeter measuringStanding(standing);
            DeliveredFeed feed(plan.format, measuringDelivered);
            StoredEncoder encode(plan.format, false, 0.0);
            const SourceScan scan =
                ForEachMonoBlock(reader, options.channel, plan.rate, options.readAhead, [&](const float* samples, std::size_t count) {
                    spill.Write(samples, count);
                    floor.Add(samples, count);
                    measuringStanding.Add(samples, count);
                    encode.Encode(samples, count, false);
                    feed.Add(encode.bytes(), count);
                    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(samples[i]));
                    total += count;
                });
            feed.Finish();
            measuringDelivered.Finish();
            measuringStanding.Finish();
            NoteSource(scan, options, result);
        }
        result.noiseFloor = floor.Measure();
        pastFullScale = largest > kLargestUnclipped;
        if (largest > 0) clipGain = 20.0 * std::log10(kLargestUnclipped / largest);
        // Past full scale the true peak is left to the attempts below.
        before = pastFullScale ? Measured{standing.Measure(), -std::numeric_limits<double>::infinity()}
                               : Measured{delivered.Measure(), delivered.TruePeakDb()};
    }

    const double target = *options.loudnessLufs;
    double gain = 0;
    if (before.loudness.method == LoudnessMethod::Silent) {
        // Nothing above -70 LUFS (a pause): written as it is, without gain.
        result.loudnessSilent = true;
    } else {
        gain = std::min(target - before.loudness.lufs, kPeakAimDb - before.truePeak);
    }
    // The gain of the attempt closest to the target within the ceiling, in
    // case none lands within the tolerance (G.711 codes move in steps).
    std::optional<double> bestGain;
    double bestMiss = 0;
    for (int attempt = 1;; ++attempt) {
        Span span{0, total, true, false};
        if (options.trim) {
            result.trimThresholdDbfs = TrimThresholdDbfs(options, result.noiseFloor, gain);
            span = FindSpan(spill, total, plan, options, gain, SilenceLevelOf(result.trimThresholdDbfs));
            if (span.silent) span = Span{0, total, true, true};
        }
        const std::unique_ptr<ClipSink> sink =
            OpenClipSink(output, plan.format, options.syncClip, options.keepExistingClip);
        const Measured after = MakeSpan(spill, plan, options.dither, gain, span, sink.get());
        // A gain cut for the ceiling can take a quiet recording below the
        // gate: its loudness is then unmeasurable, its true peak is not.
        const bool peakKnown = std::isfinite(after.truePeak);
        const bool quietAfter = after.loudness.method == LoudnessMethod::Silent;
        const bool measurable = !quietAfter && peakKnown;
        const double missed = measurable ? target - after.loudness.lufs : 0.0;
        const bool underCeiling = after.truePeak <= kPeakCeilingDb;
        const bool belowTarget =
            missed > kTargetTolerance || (quietAfter && gain < target - before.loudness.lufs - kTargetTolerance);
        const bool held = underCeiling && belowTarget && after.truePeak >= kPeakCeilingDb - kHeldTolerance;
        const bool last = attempt >= kGainAttempts + 1 || (attempt == kGainAttempts && !bestGain);
        bool done = result.loudnessSilent || !peakKnown || last ||
                    (underCeiling && (!measurable || std::fabs(missed) <= kTargetTolerance || held));
        if (!done && underCeiling && (!bestGain || std::fabs(missed) < bestMiss)) {
            bestGain = gain;
            bestMiss = std::fabs(missed);
        }
        if (!done) {
            // After the last correction, the best attempt is made once more.
            if (attempt == kGainAttempts) {
                gain = *bestGain;
            } else {
                gain += std::min(missed, kPeakAimDb - after.truePeak);
                // Over the ceiling with clipped samples: first back to a
                // gain whose samples all stay below the ceiling, from
                // where the true peak follows the gain again.
                if (!underCeiling) gain = std::min(gain, clipGain + kPeakAimDb);
            }
            continue;
        }
        Record(after, result);
        result.trimKeptWhole = options.trim && span.silent;
        result.trimmedLeading = span.start;
        result.trimmedTrailing = total - span.end;
        if (!result.loudnessSilent) {
            result.gainDb = gain;
            result.loudnessAfter = after.loudness.lufs;
            result.truePeakAfter = after.truePeak;
            result.heldByPeakCeiling = held;
            result.overPeakCeiling = !underCeiling;
            // The loudness before the gain, of the clip as cut: the
            // recording's own when nothing was cut.
            result.loudnessBefore =
                span.whole ? before.loudness.lufs : MeasureSpan(spill, plan, span, pastFullScale);
        }
        sink->Commit(sink->dataBytes());
        result.outputSamples = sink->dataBytes() / BytesPerSample(plan.format);
        return;
    }
}

}  // namespace adlib_tool
