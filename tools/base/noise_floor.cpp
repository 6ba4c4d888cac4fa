/*
 * Sums squared samples across Add calls, turns each full frame into one level in decibels, and
 * picks percentiles from those levels on request; a last, partly filled frame never counts.
 */
#include "base/noise_floor.h"

#include <algorithm>
#include <cmath>

namespace adlib_tool {
namespace {

double Percentile(std::vector<float> levels, double percent) {
    // Rounds down, so with ten frames 5 percent gives index 0 (from 0.45), the quietest, and 90
    // percent index 8 (from 8.1); `levels` must not be empty.
    const auto at = static_cast<std::size_t>(std::floor(percent / 100.0 * static_cast<double>(levels.size() - 1)));
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(at), levels.end());
    return levels[at];
}

}  // namespace

NoiseFloorMeter::NoiseFloorMeter(unsigned rate)
    : frameLength_(std::max<std::size_t>(1, static_cast<std::size_t>(rate * kFloorFrameMs / 1000))) {}

void NoiseFloorMeter::Add(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sum_ += static_cast<double>(samples[i]) * samples[i];
        if (++filled_ < frameLength_) continue;
        const double power = sum_ / static_cast<double>(frameLength_);
        // The logarithm of zero power would be minus infinity.
        const double db = power > 0 ? 10 * std::log10(power) : kFloorQuietestDbfs;
        frameDb_.push_back(static_cast<float>(std::max(db, kFloorQuietestDbfs)));
        sum_ = 0;
        filled_ = 0;
    }
}

std::optional<NoiseFloor> NoiseFloorMeter::Measure() const {
    if (frameDb_.size() < kFloorFramesNeeded) return std::nullopt;
    return NoiseFloor{Percentile(frameDb_, kFloorPercentile), Percentile(frameDb_, kSpeechPercentile)};
}

}  // namespace adlib_tool
