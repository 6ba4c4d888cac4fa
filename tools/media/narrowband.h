// Whether a take carries the upper half of a wideband recording's band.
// A recording made at 8 kHz (a telephone line, G.711) and resampled to
// 16 kHz holds nothing above 4 kHz, and the recogniser's wideband model
// misjudges such speech; its text is not checked.
#ifndef ADLIB_TOOLS_MEDIA_NARROWBAND_H
#define ADLIB_TOOLS_MEDIA_NARROWBAND_H

#include <cstddef>
#include <cstdint>

namespace adlib_tool {

// The energy above 5 kHz as a share of the whole, in dB (an eighth-order
// Butterworth high-pass over 16 kHz samples); -200 for silence.
double HighBandShareDb(const std::int16_t* samples, std::size_t count);

// Wideband speech keeps 20 to 40 dB of its energy above 5 kHz (its
// fricatives); a narrowband source, resampled, keeps none but the
// resampler's leak of its band below 4 kHz, 60 dB and more below.
constexpr double kNarrowbandBelowDb = -50.0;

inline bool IsNarrowband(const std::int16_t* samples, std::size_t count) {
    return HighBandShareDb(samples, count) < kNarrowbandBelowDb;
}

}  // namespace adlib_tool

#endif
