// Level measures of 16 kHz PCM, as `adlib info` shows them.
#ifndef ADLIB_TOOLS_CLIP_CLIP_LEVELS_H
#define ADLIB_TOOLS_CLIP_CLIP_LEVELS_H

#include <cstddef>
#include <optional>
#include <string>

#include "adlib.hpp"
#include "base/noise_floor.h"

namespace adlib_tool {

struct Levels {
    double peakDbfs;   // -inf for a silent clip
    double rmsDbfs;    // -inf for a silent clip
    double soundRmsDbfs;  // RMS from the first sample above silence to the last; -inf for a silent clip
    double leadingSilenceMs;
    double trailingSilenceMs;
    int peakMagnitude;  // the largest |sample|, 0 to 32768
    std::size_t fullScaleSamples;  // at 32767 or -32768
};

// Silence is every sample below -50 dBFS (magnitude under 104). One pass
// over the clip, besides the silent ends.
Levels MeasureLevels(adlib::Samples samples);

// One character a column, the loudest sample of its stretch of the clip,
// from ' ' (silence) to '#' (full scale) on a decibel scale.
std::string LevelSketch(adlib::Samples samples, std::size_t width);

std::string DecibelText(double dbfs);

// The clip's noise floor and speech level (base/noise_floor.h), from its
// delivered samples; none for a clip under 200 ms.
std::optional<NoiseFloor> MeasureNoiseFloor(adlib::Samples samples);

// "-47.0 dBFS, 25.0 dB below the speech", or why there is no figure.
std::string NoiseFloorText(const std::optional<NoiseFloor>& floor);

}  // namespace adlib_tool

#endif
