/*
 * Turns the outcome of a conform into lines of text for a person to read. The first line is always
 * there and gives the output format, the sample count with its duration, and the input's rate and
 * channels. Trim and loudness lines follow only when the options or the result call for them. The
 * lines are returned, not printed, so the caller decides where they go.
 */
#include "commands/conform_report.h"

#include <cstdio>
#include "count_text.h"

namespace adlib_tool {
namespace {

// `format` must hold exactly one conversion, for a double; snprintf cuts longer text to 63
// characters.
std::string Fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A rate of 0 gives "0.000 s" instead of dividing by zero; 24000 samples at 16000 give "1.500 s".
std::string Seconds(std::uint64_t samples, unsigned rate) {
    return Fixed(rate ? static_cast<double>(samples) / rate : 0.0, "%.3f s");
}

}  // namespace

std::string TargetFormatText(TargetFormat format) {
    switch (format) {
        case TargetFormat::ALaw: return "8 kHz A-law";
        case TargetFormat::MuLaw: return "8 kHz mu-law";
        case TargetFormat::Pcm16: break;
    }
    return "16 kHz 16-bit PCM";
}

std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> lines;
    std::string first = TargetFormatText(result.outputFormat) + ", " + Counted(result.outputSamples, "sample", "samples") +
                        " (" + Seconds(result.outputSamples, result.outputRate) + ") from " +
                        std::to_string(result.inputRate) + " Hz, " + Counted(result.inputChannels, "channel", "channels");
    if (result.copiedSampleExact) first += "; already accepted, samples copied unchanged";
    lines.push_back(first);
    if (options.trim)
        lines.push_back("trim: cut " + Seconds(result.trimmedLeading, result.outputRate) + " at the start and " +
                        Seconds(result.trimmedTrailing, result.outputRate) + " at the end (50 ms kept each side)");
    // All three values are dereferenced below, so a result lacking one of them gets no loudness
    // line.
    if (result.loudnessBefore && result.loudnessAfter && result.gainDb) {
        std::string line = "loudness: " + Fixed(*result.loudnessBefore, "%.1f") + " LUFS before, " +
                           Fixed(*result.loudnessAfter, "%.1f") + " LUFS after, gain " +
                           Fixed(*result.gainDb, "%+.2f dB");
        if (result.truePeakAfter) line += ", true peak " + Fixed(*result.truePeakAfter, "%.1f dBTP");
        lines.push_back(line);
        if (result.heldByPeakCeiling && options.loudnessLufs)
            lines.push_back("loudness: the -1 dBTP true-peak ceiling held the gain below the " +
                            Fixed(*options.loudnessLufs, "%.1f") + " LUFS target");
    }
    return lines;
}

}  // namespace adlib_tool
