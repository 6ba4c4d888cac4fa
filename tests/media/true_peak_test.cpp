// The true peak measured over the stretches near the peak must be the
// meter's own figure over the whole clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "media/loudness_meter.h"
#include "media/true_peak.h"

namespace adlib_test {
namespace {

double WholeClipTruePeak(const std::vector<std::int16_t>& samples) {
    adlib_tool::LoudnessMeter meter(16000, true);
    meter.Add(samples.data(), samples.size());
    return meter.TruePeakDb();
}

std::vector<std::int16_t> Signal(std::size_t count, double (*shape)(std::size_t, std::mt19937&)) {
    std::mt19937 random(7);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(shape(i, random)), -32768L, 32767L));
    return samples;
}

TEST(TruePeak, EqualsTheMetersFigureOverTheWholeClip) {
    struct Case {
        const char* name;
        double (*shape)(std::size_t, std::mt19937&);
    };
    const Case cases[] = {
        // Syllables: loud bursts among quiet stretches, as speech is.
        {"syllables", [](std::size_t i, std::mt19937&) {
             const double t = i / 16000.0;
             const double envelope = std::pow(std::max(0.0, std::sin(3.14159265358979 * 3 * t)), 4);
             return 20000 * envelope * (std::sin(2 * 3.14159265358979 * 180 * t) + 0.5 * std::sin(2 * 3.14159265358979 * 2300 * t));
         }},
        // A sine near Nyquist whose peaks fall between samples.
        {"near Nyquist", [](std::size_t i, std::mt19937&) {
             return 30000 * std::sin(2 * 3.14159265358979 * 7000 * i / 16000.0 + 0.4);
         }},
        // Alternating full-scale runs: the largest overshoot there is.
        {"clipped square", [](std::size_t i, std::mt19937&) { return (i / 3) % 2 ? 32767.0 : -32768.0; }},
        {"noise", [](std::size_t, std::mt19937& random) { return std::normal_distribution<double>(0, 6000)(random); }},
        // One click in silence, and a quiet hum under a single loud sample.
        {"click", [](std::size_t i, std::mt19937&) { return i == 12345 ? -30000.0 : 0.0; }},
        {"hum and a spike", [](std::size_t i, std::mt19937&) {
             return (i == 900 ? 25000.0 : 0.0) + 6000 * std::sin(2 * 3.14159265358979 * 50 * i / 16000.0);
         }},
    };
    // The interpolation's worst pattern (alternating signs about a pair of
    // equal samples, which peaks halfway between them) just under half of
    // a single spike's peak: its overshoot stays below the spike only while
    // the filter's weights add up to less than 2, which is what lets the
    // measure skip every sample under half the peak.
    std::vector<std::int16_t> worst(40000, 0);
    worst[30000] = 32000;
    for (std::size_t k = 0; k < 13; ++k) {
        const std::int16_t level = k % 2 ? -15999 : 15999;
        worst[10000 + k] = level;
        worst[9999 - k] = level;
    }
    EXPECT_DOUBLE_EQ(adlib_tool::TruePeakDb(worst.data(), worst.size()), WholeClipTruePeak(worst)) << "worst pattern";
    EXPECT_DOUBLE_EQ(adlib_tool::TruePeakDb(worst.data(), worst.size(), 32000), WholeClipTruePeak(worst))
        << "with the sample peak given";
    worst[30000] = 0;
    EXPECT_GT(WholeClipTruePeak(worst), 20 * std::log10(15999 / 32768.0) + 3) << "the pattern overshoots";
    for (const Case& c : cases) {
        const std::vector<std::int16_t> samples = Signal(40000, c.shape);
        EXPECT_DOUBLE_EQ(adlib_tool::TruePeakDb(samples.data(), samples.size()), WholeClipTruePeak(samples)) << c.name;
    }
    const std::vector<std::int16_t> silence(1000, 0);
    EXPECT_TRUE(std::isinf(adlib_tool::TruePeakDb(silence.data(), silence.size())));
    EXPECT_TRUE(std::isinf(adlib_tool::TruePeakDb(nullptr, 0)));
}

}  // namespace
}  // namespace adlib_test
