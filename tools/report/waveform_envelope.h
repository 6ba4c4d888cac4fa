// The min/max envelope of a clip: for each column the lowest and highest
// sample of its stretch, scaled to a signed byte, so that a page can draw
// the waveform at any width without the samples.
#ifndef ADLIB_TOOLS_REPORT_WAVEFORM_ENVELOPE_H
#define ADLIB_TOOLS_REPORT_WAVEFORM_ENVELOPE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "adlib.hpp"

namespace adlib_tool {

// 2 bytes a column (min, then max, each a two's-complement int8 that is the
// sample divided by 256, rounded away from zero so a quiet sound still shows);
// min(columns, samples) columns. Empty for an empty clip.
std::string MinMaxEnvelope(adlib::Samples samples, std::size_t columns);

// The same envelope with fewer columns (at most `columns`), each the lowest
// min and highest max of the columns it takes in.
std::string NarrowEnvelope(const std::string& envelope, std::size_t columns);

}  // namespace adlib_tool

#endif
