#include "clip/wav_output.h"

namespace adlib_tool {
namespace {

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutU16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

}  // namespace

std::string CanonicalWavHeader(std::uint32_t dataBytes) {
    std::string header = "RIFF";
    PutU32(header, 36 + dataBytes + (dataBytes & 1));
    header += "WAVEfmt ";
    PutU32(header, 16);
    PutU16(header, 1);      // PCM
    PutU16(header, 1);      // mono
    PutU32(header, 16000);  // samples per second
    PutU32(header, 32000);  // bytes per second
    PutU16(header, 2);      // block align
    PutU16(header, 16);     // bits per sample
    header += "data";
    PutU32(header, dataBytes);
    return header;
}

PcmOutput::PcmOutput(const std::string& target) {
    if (target == "-") {
        stream_ = stdout;  // in binary mode since the tool started
    } else {
        stream_ = std::fopen(target.c_str(), "wb");
        ownsStream_ = true;
    }
}

PcmOutput::~PcmOutput() {
    if (ownsStream_ && stream_ != nullptr) std::fclose(stream_);
}

void PcmOutput::write(const void* bytes, std::size_t count) {
    if (count != 0 && std::fwrite(bytes, 1, count, stream_) != count) failed_ = true;
}

bool PcmOutput::finish() {
    if (std::fflush(stream_) != 0) failed_ = true;
    if (ownsStream_) {
        if (std::fclose(stream_) != 0) failed_ = true;
        stream_ = nullptr;
    }
    return !failed_;
}

}  // namespace adlib_tool
