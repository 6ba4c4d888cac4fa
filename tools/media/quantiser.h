// Float samples (full scale 1.0) to 16-bit: scaled, rounded to the nearest
// value and clipped. Without dither the same input always gives the same
// output; with it, triangular (TPDF) dither of +-1 LSB is added first, from
// a fixed seed, so the output is still reproducible.
#ifndef ADLIB_TOOLS_MEDIA_QUANTISER_H
#define ADLIB_TOOLS_MEDIA_QUANTISER_H

#include <cstddef>
#include <cstdint>

namespace adlib_tool {

class Quantiser {
public:
    Quantiser(bool dither, float gain) : dither_(dither), scale_(gain * 32768.0f) {}
    void Convert(const float* in, std::size_t count, std::int16_t* out);

private:
    float Uniform();

    bool dither_;
    float scale_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace adlib_tool

#endif
