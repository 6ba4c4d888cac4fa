/*
 * Builds a WAVE header by appending its fields in file order to a string. Numbers go out low byte
 * first by shifting, so the host's byte order does not matter.
 */
#include "base/wave_header.h"

#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

void PutLe(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WaveHeader(std::uint16_t formatTag, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                       std::uint32_t dataBytes) {
    const std::uint32_t blockAlign = bitsPerSample / 8u;
    std::string header = "RIFF";
    // The RIFF size leaves out its own 8 bytes, hence 36 of the 44. With 5 data bytes it is 36 + 5
    // + 1 = 42, while the data chunk still states 5.
    PutLe(header, 36 + dataBytes + (dataBytes & 1), 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, formatTag, 2);
    PutLe(header, 1, 2);                       // one channel
    PutLe(header, sampleRate, 4);
    PutLe(header, sampleRate * blockAlign, 4);  // bytes a second
    PutLe(header, blockAlign, 2);
    PutLe(header, bitsPerSample, 2);
    header += "data";
    PutLe(header, dataBytes, 4);
    return header;
}

std::string CanonicalWavHeader(std::uint32_t dataBytes) { return WaveHeader(kWaveTagPcm, adlib::kDeliveredRate, 16, dataBytes); }

}  // namespace adlib_tool
