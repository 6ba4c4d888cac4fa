#include "media/loudness_meter.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace adlib_tool {

void LoudnessMeter::StateDeleter::operator()(ebur128_state* state) const {
    ebur128_destroy(&state);
}

LoudnessMeter::LoudnessMeter(unsigned sampleRate, bool truePeak)
    : state_(ebur128_init(1, sampleRate, truePeak ? EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I)) {
    if (!state_) throw std::runtime_error("cannot set up the loudness measurement");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const float* samples, std::size_t count) {
    if (count > 0 && ebur128_add_frames_float(state_.get(), samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
}

void LoudnessMeter::Add(const std::int16_t* samples, std::size_t count) {
    if (count > 0 && ebur128_add_frames_short(state_.get(), samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
}

double LoudnessMeter::IntegratedLufs() const {
    double lufs = 0;
    if (ebur128_loudness_global(state_.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::TruePeakDb() const {
    double peak = 0;
    if (ebur128_true_peak(state_.get(), 0, &peak) != EBUR128_SUCCESS || peak <= 0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(peak);
}

}  // namespace adlib_tool
