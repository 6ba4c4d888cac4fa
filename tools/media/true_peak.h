// The true peak (dBTP) of 16 kHz PCM as libebur128 measures it, at a
// fraction of its cost: the meter's 4x oversampling runs only over the
// stretches of the clip that can hold the peak.
#ifndef ADLIB_TOOLS_MEDIA_TRUE_PEAK_H
#define ADLIB_TOOLS_MEDIA_TRUE_PEAK_H

#include <cstddef>
#include <cstdint>

namespace adlib_tool {

// -infinity for digital silence.
double TruePeakDb(const std::int16_t* samples, std::size_t count);
// The same, for a caller that knows the clip's sample peak (the largest
// magnitude, 0 to 32768) already.
double TruePeakDb(const std::int16_t* samples, std::size_t count, int samplePeak);

}  // namespace adlib_tool

#endif
