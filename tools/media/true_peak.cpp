#include "media/true_peak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "media/loudness_meter.h"

namespace adlib_tool {
namespace {

// An oversampled value is a weighted sum of the samples around it; the
// meter's interpolation filter reaches about 12 samples and its weights
// add up (in magnitude) to less than 2. So wherever every sample within
// reach is under a quarter of the sample peak, no oversampled value can
// pass the sample peak, and the true peak (never below the sample peak)
// lies elsewhere. Only the stretches within kContext samples of a sample
// at a quarter of the peak or more are measured, each followed by
// kContext zeros so that none reaches into the next.
constexpr std::size_t kContext = 64;
constexpr int kReachDivisor = 4;

}  // namespace

double TruePeakDb(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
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
    LoudnessMeter meter(16000, true);
    meter.Add(stretches.data(), stretches.size());
    return meter.TruePeakDb();
}

}  // namespace adlib_tool
