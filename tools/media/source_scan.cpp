#include "media/source_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace adlib_tool {
namespace {

// The largest 16-bit value read as float: integer recordings of 16 bits or
// more reach it only at their largest codes; float recordings beyond it
// are clipped on the way to 16 bits.
constexpr float kFullScale = 32767.0f / 32768.0f;

// Whether every sample is a number below full scale: then a block only
// adds to the energies (no sample to zero, no run to count).
bool AllBelowFullScale(const float* samples, std::size_t count) {
    bool below = true;
    for (std::size_t i = 0; i < count; ++i) below &= std::fabs(samples[i]) < kFullScale;  // false for NaN
    return below;
}

// Each channel's sum of squares in frame order, as the general loop adds
// them, so the energies come out bit for bit the same.
void AddEnergies(const float* interleaved, std::size_t count, std::vector<double>& energy) {
    const std::size_t channels = energy.size();
    if (channels == 1) {
        double sum = energy[0];
        for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(interleaved[i]) * interleaved[i];
        energy[0] = sum;
    } else if (channels == 2) {
        double left = energy[0], right = energy[1];
        for (std::size_t i = 0; i < count; ++i) {
            left += static_cast<double>(interleaved[2 * i]) * interleaved[2 * i];
            right += static_cast<double>(interleaved[2 * i + 1]) * interleaved[2 * i + 1];
        }
        energy[0] = left;
        energy[1] = right;
    } else {
        for (std::size_t frame = 0; frame < count; ++frame)
            for (std::size_t c = 0; c < channels; ++c) {
                const float sample = interleaved[frame * channels + c];
                energy[c] += static_cast<double>(sample) * sample;
            }
    }
}

}  // namespace

void SourceScan::Add(float* interleaved, std::size_t count) {
    const std::size_t channels = channelEnergy.size();
    // The usual block: no run open, nothing at full scale or broken.
    if (std::all_of(runs.begin(), runs.end(), [](std::uint64_t run) { return run == 0; }) &&
        AllBelowFullScale(interleaved, count * channels)) {
        AddEnergies(interleaved, count, channelEnergy);
        frames += count;
        return;
    }
    for (std::size_t frame = 0; frame < count; ++frame) {
        for (std::size_t c = 0; c < channels; ++c) {
            float& sample = interleaved[frame * channels + c];
            if (!(std::fabs(sample) <= kLargestSample)) {
                if (nonFinite == 0) {
                    firstNonFiniteFrame = frames + frame;
                    firstNonFiniteChannel = static_cast<unsigned>(c);
                }
                ++nonFinite;
                sample = 0;
            }
            channelEnergy[c] += static_cast<double>(sample) * sample;
            if (std::fabs(sample) >= kFullScale) {
                ++runs[c];
            } else if (runs[c] > 0) {
                if (runs[c] >= kClippedRun) {
                    ++clippedRuns;
                    longestClippedRun = std::max(longestClippedRun, runs[c]);
                }
                runs[c] = 0;
            }
        }
    }
    frames += count;
}

void SourceScan::Finish() {
    for (std::uint64_t& run : runs) {
        if (run >= kClippedRun) {
            ++clippedRuns;
            longestClippedRun = std::max(longestClippedRun, run);
        }
        run = 0;
    }
}

std::optional<QuietChannel> FindQuietChannel(const SourceScan& scan) {
    const std::vector<double>& energy = scan.channelEnergy;
    if (energy.size() < 2) return std::nullopt;
    const auto loudest = std::max_element(energy.begin(), energy.end());
    const auto quietest = std::min_element(energy.begin(), energy.end());
    if (*loudest <= 0) return std::nullopt;
    const double below = *quietest > 0 ? 10.0 * std::log10(*loudest / *quietest)
                                       : std::numeric_limits<double>::infinity();
    if (below < kQuietChannelDb) return std::nullopt;
    return QuietChannel{static_cast<unsigned>(quietest - energy.begin()), static_cast<unsigned>(loudest - energy.begin()),
                        below};
}

}  // namespace adlib_tool
