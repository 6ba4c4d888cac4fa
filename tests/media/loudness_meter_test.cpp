// A loudness-only meter keeps a clip's first 400 ms until they are whole:
// whatever the lengths and the pieces the samples come in, its figures
// must be, to the bit, those of a meter that is fed every sample at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "media/loudness_meter.h"

namespace adlib_test {
namespace {

template <typename Sample>
adlib_tool::Loudness Measured(adlib_tool::LoudnessMeter& meter, const std::vector<Sample>& samples,
                              std::size_t piece) {
    for (std::size_t at = 0; at < samples.size(); at += piece)
        meter.Add(samples.data() + at, std::min(piece, samples.size() - at));
    return meter.Measure();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LoudnessMeter, ALoudnessOnlyMeterMeasuresAsOneFedAtOnce) {
    std::mt19937 random(11);
    // Around one gating block at 16 kHz (6400 samples), and a few blocks.
    for (const std::size_t count : {0u, 1u, 3000u, 6399u, 6400u, 6401u, 9000u, 40000u}) {
        std::vector<std::int16_t> pcm(count);
        for (std::int16_t& sample : pcm) sample = static_cast<std::int16_t>(static_cast<int>(random() % 20001) - 10000);
        std::vector<float> floats(count);
        for (std::size_t i = 0; i < count; ++i) floats[i] = static_cast<float>(pcm[i]) / 32768.0f;
        // A true-peak meter feeds its state every sample as it comes.
        adlib_tool::LoudnessMeter whole(16000, true);
        const adlib_tool::Loudness expected = Measured(whole, pcm, count + 1);
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{6399}, count + 1}) {
            SCOPED_TRACE(std::to_string(count) + " samples in pieces of " + std::to_string(piece));
            adlib_tool::LoudnessMeter shorts(16000, false);
            adlib_tool::LoudnessMeter fromFloats(16000, false);
            for (const adlib_tool::Loudness& got : {Measured(shorts, pcm, piece), Measured(fromFloats, floats, piece)}) {
                EXPECT_EQ(got.method, expected.method);
                EXPECT_TRUE(SameBits(got.lufs, expected.lufs)) << got.lufs << " against " << expected.lufs;
                EXPECT_TRUE(SameBits(got.seconds, expected.seconds));
            }
        }
    }
}

}  // namespace
}  // namespace adlib_test
