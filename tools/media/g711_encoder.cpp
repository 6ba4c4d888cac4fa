/*
 * Converts 16-bit samples to G.711 codes and back by arithmetic, without tables, and models
 * delivery at twice the rate. G711Delivery expands codes with the functions above it and carries
 * the last value from one Add to the next, so blocks must come in order, with Finish once after
 * the last.
 */
#include "media/g711_encoder.h"

namespace adlib_tool {

// For 1000 the magnitude is 250 + 33 = 283, the segment 4 and the low bits 14, giving 0xCE, which
// ExpandMuLaw turns into 988.
std::uint8_t EncodeMuLaw(std::int16_t sample) {
    const int x = sample;
    int magnitude = ((x < 0 ? ~x : x) >> 2) + 33;  // 14-bit magnitude plus the bias
    // Without the cap 32767 would reach 8224 and segment 9, making `high` negative.
    if (magnitude > 0x1FFF) magnitude = 0x1FFF;
    int segment = 1;
    for (int rest = magnitude >> 6; rest != 0; rest >>= 1) ++segment;
    const int high = 8 - segment;
    const int low = 15 - ((magnitude >> segment) & 15);
    int code = (high << 4) | low;
    if (x >= 0) code |= 0x80;
    return static_cast<std::uint8_t>(code);
}

// For 1000 the value 62 is halved once to 31 with exponent 2, giving 0xAF before the XOR and 0xFA
// after; ExpandALaw returns 1008.
std::uint8_t EncodeALaw(std::int16_t sample) {
    const int x = sample;
    int value = (x < 0 ? ~x : x) >> 4;  // 12-bit magnitude of the 13-bit value
    if (value > 15) {
        int exponent = 1;
        while (value > 16 + 15) {
            value >>= 1;
            ++exponent;
        }
        value -= 16;  // the leading 1 is implied by the exponent
        value += exponent << 4;
    }
    if (x >= 0) value |= 0x80;
    return static_cast<std::uint8_t>(value ^ 0x55);
}

std::int16_t ExpandMuLaw(std::uint8_t code) {
    const int t = ~code & 0xFF;
    const int exponent = (t >> 4) & 7;
    const int magnitude = (((t & 15) << 3) + 0x84) << exponent;
    return static_cast<std::int16_t>((t & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

std::int16_t ExpandALaw(std::uint8_t code) {
    const int t = code ^ 0x55;
    const int exponent = (t >> 4) & 7;
    int magnitude = (t & 15) << 4;
    magnitude = exponent == 0 ? magnitude + 8 : (magnitude + 0x108) << (exponent - 1);
    return static_cast<std::int16_t>((t & 0x80) ? magnitude : -magnitude);
}

// A code's pair waits for the next code, so the first one yields nothing yet. Values 100 and 200
// come out as 100, 150 here, then 200, 200 from Finish.
void G711Delivery::Add(const std::uint8_t* codes, std::size_t count, std::vector<std::int16_t>& out) {
    out.clear();
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const int value = aLaw_ ? ExpandALaw(codes[i]) : ExpandMuLaw(codes[i]);
        if (havePrevious_) {
            out.push_back(static_cast<std::int16_t>(previous_));
            out.push_back(static_cast<std::int16_t>((previous_ + value) / 2));
        }
        previous_ = value;
        havePrevious_ = true;
    }
}

void G711Delivery::Finish(std::vector<std::int16_t>& out) {
    out.clear();
    if (!havePrevious_) return;
    out.push_back(static_cast<std::int16_t>(previous_));
    out.push_back(static_cast<std::int16_t>(previous_));
}

}  // namespace adlib_tool
