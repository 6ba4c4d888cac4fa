// The WAVE formats by their format tag: the three that a clip may have,
// and the names the tool gives a format. Each kind of name has one
// function, worded the same wherever the tool shows it.
#ifndef ADLIB_TOOLS_BASE_WAVE_FORMATS_H
#define ADLIB_TOOLS_BASE_WAVE_FORMATS_H

#include <cstdint>
#include <string>

#include "rules/wave_rules.h"

namespace adlib_tool {

// The formats the library accepts: 16 kHz 16-bit PCM, 8 kHz 8-bit A-law
// and mu-law, by the library's own tags.
constexpr std::uint16_t kWaveTagPcm = adlib::kTagPcm;
constexpr std::uint16_t kWaveTagALaw = adlib::kTagALaw;
constexpr std::uint16_t kWaveTagMuLaw = adlib::kTagMuLaw;

// A clip's format as the tool chooses it: --format and a manifest line's
// format= name the same three.
enum class ClipFormat { Pcm16, MuLaw, ALaw };

// The WAVE format tag of a clip in this format, by which the names below
// word it.
std::uint16_t WaveTagOf(ClipFormat format);

// The word that --format and a manifest's format= take: "pcm16", "alaw",
// "mulaw"; empty for any other tag.
const char* FormatWord(std::uint16_t formatTag);

// A clip the library accepted, as check, info and the report show it:
// "16-bit PCM 16 kHz", "A-law 8 kHz", "μ-law 8 kHz"; "format tag N" else.
std::string AcceptedFormatName(std::int32_t formatTag);

// What conform wrote: "16 kHz 16-bit PCM", "8 kHz A-law", "8 kHz mu-law";
// "format tag N" else.
std::string WrittenFormatName(std::uint16_t formatTag);

// Any WAVE header's format, for saying why it is refused: "44100 Hz
// 24-bit PCM", "48000 Hz 32-bit IEEE float", "8000 Hz 16-bit format tag 2".
std::string WaveFormatName(std::uint16_t formatTag, std::uint32_t sampleRate, std::uint16_t bitsPerSample);

}  // namespace adlib_tool

#endif
