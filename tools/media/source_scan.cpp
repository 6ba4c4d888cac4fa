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

// Whether the sample is at or beyond full scale, or not a number: then its
// block needs the general loop. An int, so that a chunk's tests vectorise.
inline int AtOrBeyondFullScale(float sample) { return !(std::fabs(sample) < kFullScale); }

// One pass over the usual block of one or two channels: adds each
// channel's sum of squares in frame order, as the general loop adds them,
// so the energies come out bit for bit the same, and tells whether every
// sample is a number below full scale (when not, the caller puts the
// energies back and takes the general loop). The sums are a chain that
// cannot be reordered; the tests of each chunk run as vectors beside it.
template <std::size_t kChannels>
bool AddEnergiesBelowFullScale(const float* interleaved, std::size_t frames, double* energy) {
    // Samples, a multiple of kChannels; 64, since a loop of 16 or fewer is
    // unrolled into single tests before it could become vectors.
    constexpr std::size_t kChunk = 64;
    const std::size_t count = frames * kChannels;
    double sums[kChannels];
    for (std::size_t c = 0; c < kChannels; ++c) sums[c] = energy[c];
    int beyond = 0;
    std::size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        const float* chunk = interleaved + i;
        for (std::size_t j = 0; j < kChunk; ++j) beyond |= AtOrBeyondFullScale(chunk[j]);
        for (std::size_t j = 0; j < kChunk; j += kChannels)
            for (std::size_t c = 0; c < kChannels; ++c) sums[c] += static_cast<double>(chunk[j + c]) * chunk[j + c];
    }
    for (; i < count; i += kChannels)
        for (std::size_t c = 0; c < kChannels; ++c) {
            beyond |= AtOrBeyondFullScale(interleaved[i + c]);
            sums[c] += static_cast<double>(interleaved[i + c]) * interleaved[i + c];
        }
    for (std::size_t c = 0; c < kChannels; ++c) energy[c] = sums[c];
    return beyond == 0;
}

// The same test for three channels or more, before their energies are
// added: a block that passes it only adds to them.
bool AllBelowFullScale(const float* samples, std::size_t count) {
    int beyond = 0;
    for (std::size_t i = 0; i < count; ++i) beyond |= AtOrBeyondFullScale(samples[i]);
    return beyond == 0;
}

void AddEnergies(const float* interleaved, std::size_t frames, std::vector<double>& energy) {
    const std::size_t channels = energy.size();
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t c = 0; c < channels; ++c) {
            const float sample = interleaved[frame * channels + c];
            energy[c] += static_cast<double>(sample) * sample;
        }
}

// The usual block, no run open and nothing at full scale or broken, in
// one pass: its energies added. False, with the energies as they were,
// for any other block.
bool AddUsualBlock(const float* interleaved, std::size_t frames, std::vector<double>& energy) {
    const std::size_t channels = energy.size();
    if (channels > 2) {
        if (!AllBelowFullScale(interleaved, frames * channels)) return false;
        AddEnergies(interleaved, frames, energy);
        return true;
    }
    const double before[2] = {energy[0], channels == 2 ? energy[1] : 0.0};
    const bool usual = channels == 1 ? AddEnergiesBelowFullScale<1>(interleaved, frames, energy.data())
                                     : AddEnergiesBelowFullScale<2>(interleaved, frames, energy.data());
    if (!usual) std::copy(before, before + channels, energy.begin());
    return usual;
}

}  // namespace

void SourceScan::Add(float* interleaved, std::size_t count) {
    const std::size_t channels = channelEnergy.size();
    if (std::all_of(runs.begin(), runs.end(), [](std::uint64_t run) { return run == 0; }) &&
        AddUsualBlock(interleaved, count, channelEnergy)) {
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
