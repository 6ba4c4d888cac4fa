// The one writer of WAVE headers in the tool: "RIFF", "WAVE", a 16-byte
// `fmt ` chunk, then the `data` chunk's header, 44 bytes in all, as the
// library reads them (the format's fields first, nothing between).
#ifndef ADLIB_TOOLS_BASE_WAVE_HEADER_H
#define ADLIB_TOOLS_BASE_WAVE_HEADER_H

#include <cstdint>
#include <string>

#include "base/wave_formats.h"

namespace adlib_tool {

// The header of a mono WAVE file whose data chunk holds `dataBytes` bytes.
// An odd count is followed by a pad byte, which the RIFF size counts.
std::string WaveHeader(std::uint16_t formatTag, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                       std::uint32_t dataBytes);

// 16 kHz mono 16-bit PCM: what the library delivers.
std::string CanonicalWavHeader(std::uint32_t dataBytes);

}  // namespace adlib_tool

#endif
