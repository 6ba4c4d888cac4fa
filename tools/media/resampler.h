// Mono rate conversion with libsoxr, streamed in blocks (never the whole
// signal at once): very high quality, linear phase, no roll-off before the
// passband's end.
#ifndef ADLIB_TOOLS_MEDIA_RESAMPLER_H
#define ADLIB_TOOLS_MEDIA_RESAMPLER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <soxr.h>

namespace adlib_tool {

class Resampler {
public:
    // Throws std::runtime_error when libsoxr refuses the rates.
    Resampler(unsigned inputRate, unsigned outputRate, std::uint64_t inputFrames);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts `count` more input samples and returns the output they
    // complete (soxr holds back what its filter still needs), valid until
    // the next call: `samples` of them at the returned pointer.
    const float* Process(const float* in, std::size_t count, std::size_t& samples);
    // The rest, once the input has ended. The whole output holds exactly
    // round(inputFrames * outputRate / inputRate) samples.
    const float* Finish(std::size_t& samples);

private:
    std::size_t Run(const float* in, std::size_t count);

    std::vector<float> out_;
    soxr_t soxr_ = nullptr;
    double ratio_;
    std::uint64_t expected_;
    std::uint64_t produced_ = 0;
};

}  // namespace adlib_tool

#endif
