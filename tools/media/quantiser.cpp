#include "media/quantiser.h"

#include <cmath>

namespace adlib_tool {

float Quantiser::Uniform() {
    // xorshift64*: fast, and the same sequence on every host.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<float>((state_ * 0x2545F4914F6CDD1Dull) >> 40) * (1.0f / 16777216.0f);
}

void Quantiser::Convert(const float* in, std::size_t count, std::int16_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        float value = in[i] * scale_;
        if (dither_) value += Uniform() - Uniform();
        long rounded = std::lrint(value);
        if (rounded > 32767) rounded = 32767;
        if (rounded < -32768) rounded = -32768;
        out[i] = static_cast<std::int16_t>(rounded);
    }
}

}  // namespace adlib_tool
