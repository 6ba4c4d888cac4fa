#include "media/conform_report.h"

#include <cmath>
#include <cstdio>
#include "base/count_text.h"

namespace adlib_tool {
namespace {

std::string Fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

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

std::vector<std::string> ConformNotes(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> notes;
    if (result.trimKeptWhole) notes.push_back("trim: nothing above -50 dBFS, so the clip is kept whole");
    if (options.loudnessLufs && result.loudnessSilent)
        notes.push_back("loudness: silent (nothing above -70 LUFS), written without gain");
    else if (options.loudnessLufs && result.loudnessMethod == LoudnessMethod::Ungated)
        notes.push_back("loudness: short clip: measured ungated over " + Fixed(result.loudnessSeconds, "%.2f s"));
    if (result.quietChannel) {
        const unsigned quiet = *result.quietChannel + 1;
        const unsigned loudest = result.loudestChannel + 1;
        const std::string how = std::isfinite(result.quietChannelBelowDb)
                                    ? Fixed(result.quietChannelBelowDb, "%.1f dB") + " below channel " +
                                          std::to_string(loudest)
                                    : "silent";
        notes.push_back("warning: channel " + std::to_string(quiet) + " is " + how +
                        " (a dead channel halves the level in the mix); --channel " + std::to_string(loudest) +
                        " takes channel " + std::to_string(loudest) + " alone");
    }
    if (result.gainDb && *result.gainDb > kLargeGainDb)
        notes.push_back("warning: a loudness gain of " + Fixed(*result.gainDb, "%+.1f dB") + " (over +" +
                        Fixed(kLargeGainDb, "%.0f") + " dB) raises the recording's noise as much");
    if (result.sourceClippedRuns > 0)
        notes.push_back("warning: the recording is clipped: " + std::to_string(result.sourceClippedRuns) +
                        (result.sourceClippedRuns == 1 ? " run" : " runs") + " of 3 or more full-scale samples (longest " +
                        std::to_string(result.sourceLongestClippedRun) + "); no gain restores the flattened peaks");
    return notes;
}

std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> lines;
    std::string first = TargetFormatText(result.outputFormat) + ", " + Counted(result.outputSamples, "sample", "samples") +
                        " (" + Seconds(result.outputSamples, result.outputRate) + ") from " +
                        std::to_string(result.inputRate) + " Hz, " + Counted(result.inputChannels, "channel", "channels");
    if (result.copiedSampleExact) first += "; already accepted, samples copied unchanged";
    lines.push_back(first);
    if (options.trim && !result.trimKeptWhole)
        lines.push_back("trim: cut " + Seconds(result.trimmedLeading, result.outputRate) + " at the start and " +
                        Seconds(result.trimmedTrailing, result.outputRate) + " at the end (50 ms kept each side)");
    if (result.loudnessBefore && result.loudnessAfter && result.gainDb) {
        std::string line = "loudness: ";
        if (result.loudnessMethod == LoudnessMethod::Ungated)
            line += "short clip: measured ungated over " + Fixed(result.loudnessSeconds, "%.2f s") + "; ";
        line += Fixed(*result.loudnessBefore, "%.1f") + " LUFS before, " + Fixed(*result.loudnessAfter, "%.1f") +
                " LUFS after (measured on the clip as written), gain " + Fixed(*result.gainDb, "%+.2f dB");
        if (result.truePeakAfter) line += ", true peak " + Fixed(*result.truePeakAfter, "%.1f dBTP");
        lines.push_back(line);
        if (result.heldByPeakCeiling && options.loudnessLufs)
            lines.push_back("loudness: the -1 dBTP true-peak ceiling held the gain below the " +
                            Fixed(*options.loudnessLufs, "%.1f") + " LUFS target");
    }
    for (const std::string& note : ConformNotes(result, options))
        if (note.rfind("loudness: short clip", 0) != 0) lines.push_back(note);
    return lines;
}

}  // namespace adlib_tool
