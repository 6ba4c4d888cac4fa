// G.711 expansion of 8 kHz A-law and mu-law codes to 16-bit linear values
// (the standard's decoder outputs scaled to 16 bits), and block expansion
// that doubles the rate by placing the mean of every two neighbours
// between them.
#ifndef ADLIB_AUDIO_G711_H
#define ADLIB_AUDIO_G711_H

#include <cstdint>

namespace adlib {

std::int16_t ExpandALawByte(std::uint8_t code);
std::int16_t ExpandMuLawByte(std::uint8_t code);

// Expands codes[0..n-1] (1 <= n < 2^30) into 2n little-endian signed 16-bit
// samples at out: out[2i] is code i expanded, out[2i+1] the mean of it and
// the next, and the last sample repeats the one before it. Writes exactly
// the first 4n bytes of out, at any alignment, and nothing else.
void ExpandALawBlock(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlock(const std::uint8_t* codes, std::int32_t n, void* out);

}  // namespace adlib

#endif
