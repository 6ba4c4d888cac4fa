#include "media/conform_report.h"

#include <cmath>

#include "base/count_text.h"
#include "base/number_text.h"
#include "base/wave_formats.h"

namespace adlib_tool {
namespace {

std::string Seconds(std::uint64_t samples, unsigned rate) {
    return FixedDecimals(rate ? static_cast<double>(samples) / rate : 0.0, 3) + " s";
}

// A loudness figure; a clip that a gain cut took below the gate has none.
std::string LufsText(double lufs) {
    return std::isfinite(lufs) ? FixedDecimals(lufs, 1) + " LUFS" : "below -70 LUFS";
}

}  // namespace

std::vector<std::string> ConformNotes(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> notes;
    if (result.trimKeptWhole) notes.push_back("trim: nothing above -50 dBFS, so the clip is kept whole");
    if (options.loudnessLufs && result.loudnessSilent)
        notes.push_back("loudness: silent (nothing above -70 LUFS), written without gain");
    else if (options.loudnessLufs && result.loudnessMethod == LoudnessMethod::Ungated)
        notes.push_back("loudness: short clip: measured ungated over " + FixedDecimals(result.loudnessSeconds, 2) +
                        " s");
    if (result.quietChannel) {
        const unsigned quiet = *result.quietChannel + 1;
        const unsigned loudest = result.loudestChannel + 1;
        const std::string how = std::isfinite(result.quietChannelBelowDb)
                                    ? FixedDecimals(result.quietChannelBelowDb, 1) + " dB" + " below channel " +
                                          std::to_string(loudest)
                                    : "silent";
        notes.push_back("warning: channel " + std::to_string(quiet) + " is " + how +
                        " (a dead channel halves the level in the mix); --channel " + std::to_string(loudest) +
                        " takes channel " + std::to_string(loudest) + " alone");
    }
    if (result.overPeakCeiling && result.truePeakAfter)
        notes.push_back("warning: the clip's true peak of " + FixedDecimals(*result.truePeakAfter, 2) + " dBTP is " +
                        FixedDecimals(*result.truePeakAfter - kTruePeakCeilingDb, 2) + " dB over the " +
                        FixedDecimals(kTruePeakCeilingDb, 0) + " dBTP ceiling, which no gain tried could meet");
    if (result.gainDb && *result.gainDb > kLargeGainDb)
        notes.push_back("warning: a loudness gain of " + SignedDecimals(*result.gainDb, 1) + " dB" + " (over +" +
                        FixedDecimals(kLargeGainDb, 0) + " dB) raises the recording's noise as much");
    if (result.sourceClippedRuns > 0)
        notes.push_back("warning: the recording is clipped: " + std::to_string(result.sourceClippedRuns) +
                        (result.sourceClippedRuns == 1 ? " run" : " runs") + " of 3 or more full-scale samples (longest " +
                        std::to_string(result.sourceLongestClippedRun) + "); no gain restores the flattened peaks");
    return notes;
}

std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> lines;
    std::string first = WrittenFormatName(WaveTagOf(result.outputFormat)) + ", " +
                        Counted(result.outputSamples, "sample", "samples") +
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
            line += "short clip: measured ungated over " + FixedDecimals(result.loudnessSeconds, 2) + " s; ";
        line += LufsText(*result.loudnessBefore) + " before, " + LufsText(*result.loudnessAfter) +
                " after (measured on the clip as written), gain " + SignedDecimals(*result.gainDb, 2) + " dB";
        if (result.truePeakAfter) line += ", true peak " + FixedDecimals(*result.truePeakAfter, 1) + " dBTP";
        lines.push_back(line);
        if (result.heldByPeakCeiling && !result.overPeakCeiling && options.loudnessLufs)
            lines.push_back("loudness: the -1 dBTP true-peak ceiling held the gain below the " +
                            FixedDecimals(*options.loudnessLufs, 1) + " LUFS target");
    }
    for (const std::string& note : ConformNotes(result, options))
        if (note.rfind("loudness: short clip", 0) != 0) lines.push_back(note);
    return lines;
}

}  // namespace adlib_tool
