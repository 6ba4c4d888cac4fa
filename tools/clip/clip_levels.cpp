#include "clip/clip_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace adlib_tool {
namespace {

constexpr int kSilenceBelow = 104;  // 32768 * 10^(-50/20), rounded up
constexpr double kSamplesPerMs = 16.0;

int Magnitude(std::int16_t sample) { return sample < 0 ? -static_cast<int>(sample) : sample; }

double Dbfs(double magnitude) {
    if (magnitude <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(magnitude / 32768.0);
}

}  // namespace

Levels MeasureLevels(adlib::Samples samples) {
    int peak = 0;
    double sumOfSquares = 0;
    std::size_t firstSound = samples.size;
    std::size_t lastSound = 0;
    for (std::size_t i = 0; i < samples.size; ++i) {
        const int magnitude = Magnitude(samples[i]);
        peak = std::max(peak, magnitude);
        sumOfSquares += static_cast<double>(samples[i]) * samples[i];
        if (magnitude >= kSilenceBelow) {
            if (firstSound == samples.size) firstSound = i;
            lastSound = i;
        }
    }
    Levels levels{};
    levels.peakDbfs = Dbfs(peak);
    levels.rmsDbfs = samples.empty() ? Dbfs(0) : Dbfs(std::sqrt(sumOfSquares / static_cast<double>(samples.size)));
    levels.soundRmsDbfs = Dbfs(0);
    if (firstSound == samples.size) {
        levels.leadingSilenceMs = levels.trailingSilenceMs = static_cast<double>(samples.size) / kSamplesPerMs;
    } else {
        levels.leadingSilenceMs = static_cast<double>(firstSound) / kSamplesPerMs;
        levels.trailingSilenceMs = static_cast<double>(samples.size - 1 - lastSound) / kSamplesPerMs;
        // A second pass over the sounding part only: the silent ends must not
        // make a clip of normal speech look quiet.
        double soundSquares = 0;
        for (std::size_t i = firstSound; i <= lastSound; ++i)
            soundSquares += static_cast<double>(samples[i]) * samples[i];
        levels.soundRmsDbfs = Dbfs(std::sqrt(soundSquares / static_cast<double>(lastSound - firstSound + 1)));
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
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", dbfs);
    return text;
}

}  // namespace adlib_tool
