// G.711 encoding of 16-bit linear samples, written after the segment
// encoder of ITU-T G.191: mu-law on the 14-bit value (the 16-bit sample
// shifted right by 2) with its bias of 33, A-law on the 13-bit value
// (shifted right by 3); negative samples are taken in one's complement,
// as there. Also the standard expansion, to measure what the library will
// deliver, and that delivery itself (each code doubled in rate by the mean
// of it and the next).
#ifndef ADLIB_TOOLS_MEDIA_G711_ENCODER_H
#define ADLIB_TOOLS_MEDIA_G711_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adlib_tool {

std::uint8_t EncodeMuLaw(std::int16_t sample);
std::uint8_t EncodeALaw(std::int16_t sample);
std::int16_t ExpandMuLaw(std::uint8_t code);
std::int16_t ExpandALaw(std::uint8_t code);

// The 16 kHz samples the library delivers for a clip's codes, fed in
// blocks: every code's value, then the mean of it and the next; the last
// code's value is given twice.
class G711Delivery {
public:
    explicit G711Delivery(bool aLaw) : aLaw_(aLaw) {}
    // Replaces `out` by the delivered samples that these codes complete.
    void Add(const std::uint8_t* codes, std::size_t count, std::vector<std::int16_t>& out);
    void Finish(std::vector<std::int16_t>& out);

private:
    bool aLaw_;
    bool havePrevious_ = false;
    int previous_ = 0;
};

}  // namespace adlib_tool

#endif
