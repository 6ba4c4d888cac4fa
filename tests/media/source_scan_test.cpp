// The source scan's quick pass over a usual block and its general loop
// over any other give what one plain walk over every sample gives: the
// same energies to the bit, the same broken samples (zeroed) and the same
// clipped runs, across block boundaries too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "media/source_scan.h"

namespace adlib_test {
namespace {

using adlib_tool::SourceScan;

struct Walk {
    std::vector<double> energy;
    std::uint64_t nonFinite = 0;
    std::uint64_t firstNonFiniteFrame = 0;
    std::uint64_t clippedRuns = 0;
    std::uint64_t longestClippedRun = 0;
};

// Sample by sample, in frame order.
Walk PlainWalk(const std::vector<float>& interleaved, unsigned channels) {
    Walk walk;
    walk.energy.assign(channels, 0.0);
    std::vector<std::uint64_t> runs(channels, 0);
    const auto close = [&](std::uint64_t& run) {
        if (run >= adlib_tool::kClippedRun) {
            ++walk.clippedRuns;
            walk.longestClippedRun = std::max(walk.longestClippedRun, run);
        }
        run = 0;
    };
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        const unsigned c = i % channels;
        float sample = interleaved[i];
        if (!(std::fabs(sample) <= adlib_tool::kLargestSample)) {
            if (walk.nonFinite++ == 0) walk.firstNonFiniteFrame = i / channels;
            sample = 0;
        }
        walk.energy[c] += static_cast<double>(sample) * sample;
        if (std::fabs(sample) >= 32767.0f / 32768.0f)
            ++runs[c];
        else
            close(runs[c]);
    }
    for (std::uint64_t& run : runs) close(run);
    return walk;
}

TEST(SourceScan, BlocksOfEveryKindGiveWhatAPlainWalkGives) {
    std::mt19937 random(29);
    std::uniform_real_distribution<float> quiet(-0.4f, 0.4f);
    enum class Kind { Usual, FullScaleRuns, Broken };
    for (unsigned channels : {1u, 2u, 3u})
        for (Kind kind : {Kind::Usual, Kind::FullScaleRuns, Kind::Broken}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, kind " << static_cast<int>(kind));
            std::vector<float> recording(channels * 40000);
            for (float& sample : recording) sample = quiet(random);
            if (kind == Kind::FullScaleRuns)
                for (std::size_t frame : {100u, 16383u, 35000u})  // one across a block's end
                    std::fill_n(recording.begin() + frame * channels, 5 * channels, 1.0f);
            if (kind == Kind::Broken) {
                recording[9001] = std::numeric_limits<float>::quiet_NaN();
                recording[25000] = std::numeric_limits<float>::infinity();
                recording[30001] = 2e6f;
            }
            const Walk expected = PlainWalk(recording, channels);
            SourceScan scan(channels);
            std::vector<float> zeroed = recording;
            // Blocks of odd sizes, so that chunks and block ends fall anywhere.
            const std::size_t frames = recording.size() / channels;
            for (std::size_t at = 0, size = 1; at < frames; at += size, size = size * 7 % 16411 + 13) {
                const std::size_t count = std::min(size, frames - at);
                scan.Add(zeroed.data() + at * channels, count);
            }
            scan.Finish();
            for (unsigned c = 0; c < channels; ++c) EXPECT_EQ(scan.channelEnergy[c], expected.energy[c]);
            EXPECT_EQ(scan.frames, frames);
            EXPECT_EQ(scan.nonFinite, expected.nonFinite);
            EXPECT_EQ(scan.firstNonFiniteFrame, expected.firstNonFiniteFrame);
            EXPECT_EQ(scan.clippedRuns, expected.clippedRuns);
            EXPECT_EQ(scan.longestClippedRun, expected.longestClippedRun);
            EXPECT_EQ(std::count_if(zeroed.begin(), zeroed.end(), [](float s) { return !std::isfinite(s) || s > 1e6f; }), 0);
        }
}

}  // namespace
}  // namespace adlib_test
