// Where decoded PCM goes: a file or standard output, as a canonical WAVE
// file (44-byte header, 16 kHz mono 16-bit) or bare.
#ifndef ADLIB_TOOLS_WAV_OUTPUT_H
#define ADLIB_TOOLS_WAV_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace adlib_tool {

// The header of a WAVE file whose data chunk holds `dataBytes` bytes. An
// odd count is followed by a pad byte, which the RIFF size counts.
std::string CanonicalWavHeader(std::uint32_t dataBytes);

class PcmOutput {
public:
    // "-" is standard output.
    explicit PcmOutput(const std::string& target);
    ~PcmOutput();
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    bool isOpen() const { return stream_ != nullptr; }
    void write(const void* bytes, std::size_t count);
    // Flushes and closes; false when any write failed.
    bool finish();

private:
    std::FILE* stream_ = nullptr;
    bool ownsStream_ = false;
    bool failed_ = false;
};

}  // namespace adlib_tool

#endif
