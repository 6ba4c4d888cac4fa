// What a voice builder looks for in a clip that the library accepted:
// clipping, long silence at either end, a clip too short to be a word, a
// clip far too quiet to be heard beside the others.
// Measured on the delivered 16 kHz PCM. (Loudness against the voice's
// median needs libebur128 and is the report's own flag.)
#ifndef ADLIB_TOOLS_CLIP_CLIP_FLAGS_H
#define ADLIB_TOOLS_CLIP_CLIP_FLAGS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "clip/clip_levels.h"

namespace adlib_tool {

constexpr double kLongSilenceMs = 500;
constexpr double kShortClipMs = 100;
// Speech at a usual level (-16 to -23 LUFS) has an RMS of about -20 to -26
// dBFS over its sound; 20 dB below that is a take at the wrong gain.
constexpr double kQuietRmsDbfs = -45;
constexpr std::size_t kFullScaleRun = 3;  // this many full-scale samples in a row are a clipped run

// A run of full-scale samples: the first sample and how many.
struct SampleRun {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

constexpr std::size_t kMaxClippedRuns = 64;  // the runs a clip's measures keep the places of

struct ClipMeasures {
    Levels levels{};
    double durationMs = 0;
    std::size_t fullScaleSamples = 0;  // at 32767 or -32768
    std::size_t fullScaleRuns = 0;     // runs of at least kFullScaleRun
    std::size_t longestFullScaleRun = 0;
    std::vector<SampleRun> clippedRuns;  // the first kMaxClippedRuns runs of kFullScaleRun or more
};

// The levels in one pass; a clip with full-scale samples takes a second
// one for its runs.
ClipMeasures MeasureClip(adlib::Samples samples);

struct LevelFlag {
    std::string kind;  // "clipping", "silence", "short", "quiet" (the report adds "loudness")
    std::string text;
};

std::vector<LevelFlag> LevelFlags(const ClipMeasures& measures);

constexpr double kLoudnessSpreadLu = 3;  // further from the voice's median is flagged

// A clip's integrated loudness against the median of its voice's clips
// (both LUFS): the "loudness" flag where they are further apart than
// kLoudnessSpreadLu; none for a silent clip. The report and the studio
// give it alike.
std::optional<LevelFlag> LoudnessFlag(double lufs, double median);

}  // namespace adlib_tool

#endif
