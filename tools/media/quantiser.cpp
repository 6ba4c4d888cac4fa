#include "media/quantiser.h"

#include <algorithm>

namespace adlib_tool {

float Quantiser::Uniform() {
    // xorshift64*: fast, and the same sequence on every host.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<float>((state_ * 0x2545F4914F6CDD1Dull) >> 40) * (1.0f / 16777216.0f);
}

namespace {

// Clipped first, then rounded half away from zero: plain arithmetic that
// the compiler turns into vector code, the same on every host.
std::int16_t Round(float value) {
    value = std::min(32767.0f, std::max(-32768.0f, value));
    return static_cast<std::int16_t>(value + (value < 0 ? -0.5f : 0.5f));
}

}  // namespace

void Quantiser::Convert(const float* in, std::size_t count, std::int16_t* out) {
    if (!dither_) {
        for (std::size_t i = 0; i < count; ++i) out[i] = Round(in[i] * scale_);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = Round(in[i] * scale_ + (Uniform() - Uniform()));
}

}  // namespace adlib_tool
