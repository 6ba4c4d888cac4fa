/*
 * Measures a clip and words the flags that a voice builder sees. MeasureClip takes the levels from
 * MeasureLevels and adds the duration and the runs of full-scale samples; LevelFlags only reads
 * those measures and never touches the audio. LoudnessFlag stands apart, as it needs a median over
 * the voice's clips.
 */
#include "clip/clip_flags.h"

#include <algorithm>
#include <cmath>

#include "base/count_text.h"
#include "base/number_text.h"

namespace adlib_tool {
namespace {

bool AtFullScale(std::int16_t sample) { return sample == 32767 || sample == -32768; }

std::string Milliseconds(double ms) { return FixedDecimals(ms, 0) + " ms"; }

}  // namespace

ClipMeasures MeasureClip(adlib::Samples samples) {
    ClipMeasures measures;
    measures.levels = MeasureLevels(samples);
    // 16 samples make a millisecond at 16 kHz, so 8000 samples last 500 ms.
    measures.durationMs = static_cast<double>(samples.size) / 16.0;
    measures.fullScaleSamples = measures.levels.fullScaleSamples;
    if (measures.fullScaleSamples == 0) return measures;
    std::size_t run = 0;
    // Goes one step past the last sample, so that a run reaching the end of the clip is closed
    // too; the size is tested before the sample is read.
    for (std::size_t i = 0; i <= samples.size; ++i) {
        if (i < samples.size && AtFullScale(samples[i])) {
            ++run;
            continue;
        }
        if (run >= kFullScaleRun) {
            ++measures.fullScaleRuns;
            // Only the places are capped; the count above goes on. With samples 10 to 12 at full
            // scale, the run closes at i = 13 with a length of 3, so its start is 10.
            if (measures.clippedRuns.size() < kMaxClippedRuns)
                measures.clippedRuns.push_back({static_cast<std::uint32_t>(i - run), static_cast<std::uint32_t>(run)});
        }
        // Takes in runs shorter than kFullScaleRun, so it can be 2 while fullScaleRuns is 0;
        // LevelFlags shows it only when there are counted runs.
        measures.longestFullScaleRun = std::max(measures.longestFullScaleRun, run);
        run = 0;
    }
    return measures;
}

std::vector<LevelFlag> LevelFlags(const ClipMeasures& measures) {
    std::vector<LevelFlag> flags;
    if (measures.fullScaleSamples > 0) {
        std::string text = "clipped: peak at full scale, " + Counted(measures.fullScaleSamples, "sample", "samples") + " at full scale";
        if (measures.fullScaleRuns > 0)
            text += " in " + Counted(measures.fullScaleRuns, "run", "runs") + " of " + std::to_string(kFullScaleRun) +
                    " or more (longest " + std::to_string(measures.longestFullScaleRun) + ")";
        flags.push_back({"clipping", text});
    }
    // A clip that is silence from end to end says so once.
    const bool allSilent = measures.durationMs > 0 && measures.levels.leadingSilenceMs >= measures.durationMs;
    // MeasureLevels gives a silent clip its whole length as silence at both ends, which would
    // otherwise be flagged twice. An empty clip has no duration and gets only the "short" flag.
    if (allSilent) {
        flags.push_back({"silence", "silent throughout (every sample below -50 dBFS)"});
    } else {
        if (measures.levels.leadingSilenceMs > kLongSilenceMs)
            flags.push_back({"silence", "leading silence of " + Milliseconds(measures.levels.leadingSilenceMs) +
                                            " (over " + Milliseconds(kLongSilenceMs) + ")"});
        if (measures.levels.trailingSilenceMs > kLongSilenceMs)
            flags.push_back({"silence", "trailing silence of " + Milliseconds(measures.levels.trailingSilenceMs) +
                                            " (over " + Milliseconds(kLongSilenceMs) + ")"});
    }
    // The level is minus infinity for a silent or empty clip, and the finite test keeps such a
    // clip from being called quiet as well.
    if (std::isfinite(measures.levels.soundRmsDbfs) && measures.levels.soundRmsDbfs < kQuietRmsDbfs)
        flags.push_back({"quiet", "very quiet: RMS of " + DecibelText(measures.levels.soundRmsDbfs) +
                                      " from its first sound to its last (under " + DecibelText(kQuietRmsDbfs) + ")"});
    if (measures.durationMs < kShortClipMs)
        flags.push_back({"short", "only " + Milliseconds(measures.durationMs) + " long (under " +
                                      Milliseconds(kShortClipMs) + ")"});
    return flags;
}

// A difference of exactly 3 LU passes. At -27.5 LUFS against a median of -23 the difference is
// -4.5, shown as 4.5 LU below.
std::optional<LevelFlag> LoudnessFlag(double lufs, double median) {
    if (!std::isfinite(lufs) || std::fabs(lufs - median) <= kLoudnessSpreadLu) return std::nullopt;
    const double off = lufs - median;
    return LevelFlag{"loudness", FixedDecimals(lufs, 1) + " LUFS, " + FixedDecimals(std::fabs(off), 1) + " LU " +
                                     (off < 0 ? "below" : "above") + " the voice's median of " +
                                     FixedDecimals(median, 1) + " LUFS (more than " +
                                     FixedDecimals(kLoudnessSpreadLu, 0) + " LU)"};
}

}  // namespace adlib_tool
