#include "media/true_peak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "media/loudness_meter.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

// An oversampled value is a weighted sum of the 13 samples before it: the
// meter's interpolation filter (49 taps, 4 phases) reaches 12 samples back,
// and the magnitudes of each phase's weights add up to at most 1.87 (the
// phase halfway between two samples). So wherever every sample within reach
// is under half the sample peak, no oversampled value can reach the sample
// peak, and the true peak (never below the sample peak) lies elsewhere.
// Only the stretches within kContext samples of a sample at half the peak
// or more are measured, each followed by kContext zeros so that none
// reaches into the next. (The test measures the filter's worst pattern
// just under half the peak, so a meter whose filter reached further
// would fail it.)
constexpr std::size_t kContext = 16;
constexpr int kReachDivisor = 2;

}  // namespace

double TruePeakDb(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return TruePeakDb(samples, count, peak);
}

double TruePeakDb(const std::int16_t* samples, std::size_t count, int peak) {
    if (peak == 0) return -std::numeric_limits<double>::infinity();
    const int threshold = std::max(1, peak / kReachDivisor);
    std::vector<std::int16_t> stretches;
    std::size_t end = 0;  // one past the last sample taken
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(static_cast<int>(samples[i])) < threshold) continue;
        const std::size_t from = std::max(end, i > kContext ? i - kContext : 0);
        const std::size_t to = std::min(count, i + kContext + 1);
        if (from > end || end == 0) stretches.insert(stretches.end(), kContext, 0);
        stretches.insert(stretches.end(), samples + from, samples + to);
        end = to;
    }
    stretches.insert(stretches.end(), kContext, 0);
    LoudnessMeter meter(adlib::kDeliveredRate, true);
    meter.Add(stretches.data(), stretches.size());
    return meter.TruePeakDb();
}

}  // namespace adlib_tool
