// Level measures of 16 kHz PCM, as `adlib info` shows them.
#ifndef ADLIB_TOOLS_CLIP_LEVELS_H
#define ADLIB_TOOLS_CLIP_LEVELS_H

#include <cstddef>
#include <string>

#include "adlib.hpp"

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

}  // namespace adlib_tool

#endif
