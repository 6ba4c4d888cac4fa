// What conform notices in a recording as it reads it, before mixing:
// samples that are not numbers (NaN, infinities: refused, since they would
// become full-scale bursts), runs of full-scale samples (the take was
// clipped, and no gain undoes that), and each channel's energy (one
// channel far below another is likely a dead microphone, which the mix
// would halve the level for).
#ifndef ADLIB_TOOLS_MEDIA_SOURCE_SCAN_H
#define ADLIB_TOOLS_MEDIA_SOURCE_SCAN_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace adlib_tool {

constexpr std::size_t kClippedRun = 3;       // full-scale samples in a row that make a clipped run
constexpr double kQuietChannelDb = 20;       // a channel this far below the loudest is flagged
// Float recordings may go past full scale (1.0), but not by 120 dB: such
// samples are broken data, refused like non-finite ones (and they would
// overflow the resampler's sums).
constexpr float kLargestSample = 1e6f;

struct SourceScan {
    std::uint64_t nonFinite = 0;          // NaN, infinite, or beyond kLargestSample
    std::uint64_t firstNonFiniteFrame = 0;
    unsigned firstNonFiniteChannel = 0;      // counted from 0
    std::uint64_t clippedRuns = 0;           // in any channel
    std::uint64_t longestClippedRun = 0;
    std::vector<double> channelEnergy;       // sum of squares, by channel
    std::vector<std::uint64_t> runs;         // the current full-scale run, by channel
    std::uint64_t frames = 0;

    explicit SourceScan(unsigned channels = 1) : channelEnergy(channels, 0.0), runs(channels, 0) {}
    // Scans `frames` interleaved frames and sets every non-finite sample
    // to 0, so that nothing after this sees one.
    void Add(float* interleaved, std::size_t frames);
    // Closes the runs still open at the end.
    void Finish();
};

// A quiet channel, when one is kQuietChannelDb or more below the loudest
// (only for recordings of two or more channels with some sound).
struct QuietChannel {
    unsigned quiet = 0;    // counted from 0
    unsigned loudest = 0;
    double belowDb = 0;    // infinite for a silent channel
};
std::optional<QuietChannel> FindQuietChannel(const SourceScan& scan);

}  // namespace adlib_tool

#endif
