/*
 * Maps a ClipFormat to its WAVE tag, and words a tag for the tool's different outputs. The
 * functions keep no state and none reports a failure: an unknown tag comes back as its number in
 * the text, or as an empty word from FormatWord.
 */
#include "base/wave_formats.h"

namespace adlib_tool {

std::uint16_t WaveTagOf(ClipFormat format) {
    switch (format) {
        case ClipFormat::ALaw: return kWaveTagALaw;
        case ClipFormat::MuLaw: return kWaveTagMuLaw;
        case ClipFormat::Pcm16: break;
    }
    // Pcm16 breaks out to here; with no default case, a compiler can warn when an enumerator has
    // no case.
    return kWaveTagPcm;
}

const char* FormatWord(std::uint16_t formatTag) {
    switch (formatTag) {
        case kWaveTagPcm: return "pcm16";
        case kWaveTagALaw: return "alaw";
        case kWaveTagMuLaw: return "mulaw";
        default: return "";
    }
}

// Takes a wider, signed tag than the functions beside it, so -1 is shown as "format tag -1" and
// not wrapped to 65535.
std::string AcceptedFormatName(std::int32_t formatTag) {
    switch (formatTag) {
        case kWaveTagPcm: return "16-bit PCM 16 kHz";
        case kWaveTagALaw: return "A-law 8 kHz";
        case kWaveTagMuLaw: return "μ-law 8 kHz";
        default: return "format tag " + std::to_string(formatTag);
    }
}

std::string WrittenFormatName(std::uint16_t formatTag) {
    switch (formatTag) {
        case kWaveTagPcm: return "16 kHz 16-bit PCM";
        case kWaveTagALaw: return "8 kHz A-law";
        case kWaveTagMuLaw: return "8 kHz mu-law";
        default: return "format tag " + std::to_string(formatTag);
    }
}

std::string WaveFormatName(std::uint16_t formatTag, std::uint32_t sampleRate, std::uint16_t bitsPerSample) {
    const std::string shape = std::to_string(sampleRate) + " Hz " + std::to_string(bitsPerSample) + "-bit ";
    switch (formatTag) {
        case kWaveTagPcm: return shape + "PCM";
        case 3: return shape + "IEEE float";
        case kWaveTagALaw: return shape + "A-law";
        case kWaveTagMuLaw: return shape + "μ-law";
        case 0xFFFE: return shape + "WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE)";
        default: return shape + "format tag " + std::to_string(formatTag);
    }
}

}  // namespace adlib_tool
