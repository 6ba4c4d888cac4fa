#include "clip/clip_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

constexpr int kSilenceBelow = 104;  // 32768 * 10^(-50/20), rounded up
constexpr double kSamplesPerMs = 16.0;

int Magnitude(std::int16_t sample) { return sample < 0 ? -static_cast<int>(sample) : sample; }

double Dbfs(double magnitude) {
    if (magnitude <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(magnitude / 32768.0);
}

// What one pass over a stretch of samples gathers. Sums of squares are
// exact in 64 bits: 2^30 per sample leaves room for 2^33 samples, days of
// 16 kHz audio.
struct Pass {
    int peak = 0;
    std::uint64_t squares = 0;
    std::size_t fullScale = 0;
};

// No branch that depends on the audio, so the compiler can vectorise it.
void Gather(const std::int16_t* from, const std::int16_t* to, Pass& pass) {
    int peak = pass.peak;
    std::uint64_t squares = 0;
    std::size_t fullScale = 0;
    for (; from < to; ++from) {
        const int sample = *from;
        peak = std::max(peak, sample < 0 ? -sample : sample);
        squares += static_cast<std::uint64_t>(static_cast<std::int64_t>(sample) * sample);
        fullScale += static_cast<std::size_t>((sample == 32767) | (sample == -32768));
    }
    pass.peak = peak;
    pass.squares += squares;
    pass.fullScale += fullScale;
}

}  // namespace

Levels MeasureLevels(adlib::Samples samples) {
    // The silent ends are found from each end inward; then one pass over
    // the whole clip, the sounding part's energy kept apart.
    const std::int16_t* begin = samples.data;
    const std::int16_t* end = samples.data + samples.size;
    const std::int16_t* firstSound = begin;
    while (firstSound < end && Magnitude(*firstSound) < kSilenceBelow) ++firstSound;
    const std::int16_t* afterLastSound = end;
    while (afterLastSound > firstSound && Magnitude(afterLastSound[-1]) < kSilenceBelow) --afterLastSound;
    Pass ends;
    Gather(begin, firstSound, ends);
    Gather(afterLastSound, end, ends);
    Pass sound;
    Gather(firstSound, afterLastSound, sound);
    const int peak = std::max(ends.peak, sound.peak);
    const std::uint64_t soundSquares = sound.squares;
    const std::uint64_t sumOfSquares = ends.squares + sound.squares;

    Levels levels{};
    levels.peakDbfs = Dbfs(peak);
    levels.peakMagnitude = peak;
    levels.fullScaleSamples = ends.fullScale + sound.fullScale;
    levels.rmsDbfs = samples.empty() ? Dbfs(0)
                                     : Dbfs(std::sqrt(static_cast<double>(sumOfSquares) / static_cast<double>(samples.size)));
    levels.soundRmsDbfs = Dbfs(0);
    if (firstSound == end) {
        levels.leadingSilenceMs = levels.trailingSilenceMs = static_cast<double>(samples.size) / kSamplesPerMs;
    } else {
        levels.leadingSilenceMs = static_cast<double>(firstSound - begin) / kSamplesPerMs;
        levels.trailingSilenceMs = static_cast<double>(end - afterLastSound) / kSamplesPerMs;
        // Over the sounding part only: the silent ends must not make a clip
        // of normal speech look quiet.
        levels.soundRmsDbfs = Dbfs(
            std::sqrt(static_cast<double>(soundSquares) / static_cast<double>(afterLastSound - firstSound)));
    }
    return levels;
}

std::string LevelSketch(adlib::Samples samples, std::size_t width) {
    static const char kShades[] = " .:-=+*%@#";
    constexpr int kShadeCount = sizeof kShades - 1;
    std::string sketch;
    if (samples.empty() || width == 0) return sketch;
    for (std::size_t column = 0; column < width; ++column) {
        const std::size_t from = samples.size * column / width;
        const std::size_t to = std::max(from + 1, samples.size * (column + 1) / width);
        int peak = 0;
        for (std::size_t i = from; i < to && i < samples.size; ++i) peak = std::max(peak, Magnitude(samples[i]));
        // -60 dBFS and below is blank; each further shade is about 6.7 dB.
        const double db = Dbfs(peak);
        int shade = db <= -60 ? 0 : static_cast<int>((db + 60) / 60 * (kShadeCount - 1)) + 1;
        sketch += kShades[std::min(shade, kShadeCount - 1)];
    }
    return sketch;
}

std::string DecibelText(double dbfs) {
    if (std::isinf(dbfs)) return "-inf dBFS";
    return FixedDecimals(dbfs, 1) + " dBFS";
}

}  // namespace adlib_tool

namespace adlib_tool {

std::optional<NoiseFloor> MeasureNoiseFloor(adlib::Samples samples) {
    NoiseFloorMeter meter(adlib::kDeliveredRate);
    float block[1024];
    for (std::size_t at = 0; at < samples.size; at += 1024) {
        const std::size_t count = std::min<std::size_t>(1024, samples.size - at);
        for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<float>(samples[at + i]) / 32768.0f;
        meter.Add(block, count);
    }
    return meter.Measure();
}

std::string NoiseFloorText(const std::optional<NoiseFloor>& floor) {
    if (!floor) return "not measured (under 200 ms)";
    if (floor->steady()) return "not measurable (a steady sound, no pauses)";
    return FixedDecimals(floor->floorDbfs, 1) + " dBFS, " + FixedDecimals(floor->snrDb(), 1) + " dB below the speech";
}

}  // namespace adlib_tool
