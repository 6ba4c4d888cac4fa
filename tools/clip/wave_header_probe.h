// The tool's own look at a WAVE header, walked by the library's own walk
// (rules/wave_rules.h) over the tool's reads, to say in words why a file is
// refused and to warn of what the library accepts but will not deliver as
// meant. The verdict is always the library's: an explanation is shown only
// where this walk reaches the same result code.
#ifndef ADLIB_TOOLS_CLIP_WAVE_HEADER_PROBE_H
#define ADLIB_TOOLS_CLIP_WAVE_HEADER_PROBE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace adlib_tool {

struct WaveInspection {
    std::int32_t expectedResult = 0;  // the code the library's rules give
    std::string refusal;              // why, when expectedResult is not ADLIB_OK
    Warnings warnings;
    // Where the library's search found the "data" chunk: its stated size
    // and the bytes the file holds behind its size field.
    bool dataFound = false;
    std::uint16_t formatTag = 0;
    std::uint32_t dataSize = 0;
    std::uint64_t dataHeld = 0;
};

// A byte count as a person reads it: "200 bytes", "12.5 kB", "4.0 GB"
// (multiples of 1024).
std::string SizeText(std::uint64_t bytes);

WaveInspection InspectWave(const std::filesystem::path& file);

}  // namespace adlib_tool

#endif
