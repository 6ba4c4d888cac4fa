/*
 * Turns the measurements in a ConformResult into findings, the notes a build shows and the report
 * lines a user reads. RecordingFindings holds the tests for what is wrong with a take, and
 * VerdictOf, ConformNotes and ConformReportLines each call it afresh, so they agree for the same
 * result and options. The code only reads its arguments and keeps no state, so the result must be
 * filled in before the call. Figures that were not measured leave out their finding or line.
 */
#include "media/conform_report.h"

#include <cmath>

#include "base/count_text.h"
#include "base/number_text.h"
#include "base/wave_formats.h"

namespace adlib_tool {
namespace {

// The cast comes before the division so that part seconds survive: 11025 samples at 22050 Hz read
// "0.500 s". A rate of 0 gives "0.000 s" rather than a division by zero.
std::string Seconds(std::uint64_t samples, unsigned rate) {
    return FixedDecimals(rate ? static_cast<double>(samples) / rate : 0.0, 3) + " s";
}

// A loudness figure; a clip that a gain cut took below the gate has none.
std::string LufsText(double lufs) {
    return std::isfinite(lufs) ? FixedDecimals(lufs, 1) + " LUFS" : "below -70 LUFS";
}

// What --trim cut, and below which level.
std::string TrimLine(const ConformResult& result, const ConformOptions& options) {
    // The noise floor is mentioned only when the user gave no threshold and the one used lies
    // above kTrimFloorDbfs. At that limit the threshold no longer stands a fixed distance over the
    // floor, so the phrase would be untrue.
    return "trim: cut " + Seconds(result.trimmedLeading, result.outputRate) + " at the start and " +
           Seconds(result.trimmedTrailing, result.outputRate) + " at the end, below " +
           FixedDecimals(result.trimThresholdDbfs, 1) + " dBFS" +
           (!options.trimBelowDbfs && result.trimThresholdDbfs > kTrimFloorDbfs
                ? ", " + FixedDecimals(kTrimOverFloorDb, 0) + " dB over the noise floor"
                : std::string()) +
           "; 50 ms kept each side";
}

}  // namespace

double ClipFloorDbfs(const ConformResult& result) {
    return result.noiseFloor ? result.noiseFloor->floorDbfs + result.gainDb.value_or(0.0) : kFloorQuietestDbfs;
}

std::vector<RecordingFinding> RecordingFindings(const ConformResult& result, const ConformOptions& options) {
    std::vector<RecordingFinding> findings;
    if (result.trimKeptWhole)
        findings.push_back({"trim-no-sound",
                            "trim: nothing above " + FixedDecimals(result.trimThresholdDbfs, 0) +
                                " dBFS, so the clip is kept whole",
                            {{"thresholdDbfs", result.trimThresholdDbfs}}});
    // With a loudness target the loudness measurement alone decides; otherwise the speech level
    // does, and a missing noise floor counts as not silent. The second message below may therefore
    // read noiseFloor without testing it again.
    const bool silent = options.loudnessLufs ? result.loudnessSilent
                                             : result.noiseFloor && result.noiseFloor->speechDbfs < kSilentSpeechDbfs;
    if (silent && options.loudnessLufs)
        findings.push_back({"silent", "loudness: silent (nothing above -70 LUFS), written without gain", {}});
    else if (silent)
        findings.push_back({"silent", "the recording is silent (its speech level is under " +
                                          FixedDecimals(kSilentSpeechDbfs, 0) + " dBFS)",
                            {{"speechDbfs", result.noiseFloor->speechDbfs}}});
    // Channel indexes count from 0 in the result and from 1 in the text and figures, as --channel
    // does. For quietChannel 1, loudestChannel 0 and 32.5 dB between them, the text reads "channel
    // 2 is 32.5 dB below channel 1" and advises --channel 1.
    if (result.quietChannel) {
        const unsigned quiet = *result.quietChannel + 1;
        const unsigned loudest = result.loudestChannel + 1;
        // A channel with no signal has no finite distance to the loudest one, so the text says
        // "silent" instead of a number.
        const bool dead = !std::isfinite(result.quietChannelBelowDb);
        const std::string how = !dead ? FixedDecimals(result.quietChannelBelowDb, 1) + " dB" + " below channel " +
                                            std::to_string(loudest)
                                      : "silent";
        RecordingFinding finding{"quiet-channel",
                                 "channel " + std::to_string(quiet) + " is " + how +
                                     " (a dead channel halves the level in the mix); --channel " +
                                     std::to_string(loudest) + " takes channel " + std::to_string(loudest) + " alone",
                                 {{"channel", static_cast<double>(quiet)}, {"loudestChannel", static_cast<double>(loudest)}}};
        // The distance joins the figures only when it is finite, so a finding without belowDb
        // means a dead channel.
        if (!dead) finding.figures.push_back({"belowDb", result.quietChannelBelowDb});
        findings.push_back(finding);
    }
    // With a ceiling of -1 dBTP, a clip measured at -0.80 is reported as 0.20 dB over it.
    if (result.overPeakCeiling && result.truePeakAfter)
        findings.push_back({"over-peak-ceiling",
                            "the clip's true peak of " + FixedDecimals(*result.truePeakAfter, 2) + " dBTP is " +
                                FixedDecimals(*result.truePeakAfter - kTruePeakCeilingDb, 2) + " dB over the " +
                                FixedDecimals(kTruePeakCeilingDb, 0) + " dBTP ceiling, which no gain tried could meet",
                            {{"truePeakDbtp", *result.truePeakAfter}}});
    // The comparison is strict: a gain of exactly 20 dB gives no finding. A silent take written
    // without gain has no gainDb and is passed over.
    if (result.gainDb && *result.gainDb > kLargeGainDb)
        findings.push_back({"large-gain",
                            "a loudness gain of " + SignedDecimals(*result.gainDb, 1) + " dB" + " (over +" +
                                FixedDecimals(kLargeGainDb, 0) + " dB) raises the recording's noise as much",
                            {{"gainDb", *result.gainDb}}});
    if (result.sourceClippedRuns > 0)
        findings.push_back({"source-clipping",
                            "the recording is clipped: " + Counted(result.sourceClippedRuns, "run", "runs") +
                                " of 3 or more full-scale samples (longest " +
                                std::to_string(result.sourceLongestClippedRun) + "); no gain restores the flattened peaks",
                            {{"runs", static_cast<double>(result.sourceClippedRuns)},
                             {"longestRun", static_cast<double>(result.sourceLongestClippedRun)}}});
    // A silent take is left out because it has its own finding and no speech to compare with the
    // noise. A ratio equal to minSnrDb passes.
    if (result.noiseFloor && !silent && !result.noiseFloor->steady() && result.noiseFloor->snrDb() < options.minSnrDb) {
        // The floor is given at the clip's level but the ratio as measured on the recording: a
        // gain moves speech and noise alike, so their distance stays the same.
        const double floor = ClipFloorDbfs(result);
        const double snr = result.noiseFloor->snrDb();
        findings.push_back({"noise",
                            "noise floor at " + FixedDecimals(floor, 1) + " dBFS, " + FixedDecimals(snr, 1) +
                                " dB below the speech (under " + FixedDecimals(options.minSnrDb, 0) + " dB)",
                            {{"floorDbfs", floor}, {"snrDb", snr}, {"minSnrDb", options.minSnrDb}}});
    }
    return findings;
}

RecordingVerdict VerdictOf(const ConformResult& result, const ConformOptions& options) {
    RecordingVerdict verdict;
    verdict.findings = RecordingFindings(result, options);
    // When the floor is missing or steady, both fields keep the values a new RecordingVerdict has.
    if (result.noiseFloor && !result.noiseFloor->steady()) {
        verdict.floorDbfs = ClipFloorDbfs(result);
        verdict.snrDb = result.noiseFloor->snrDb();
    }
    return verdict;
}

namespace {
// ConformNotes builds its note from this text and IsRoutineNote recognises the note by it, so both
// must go on using the one constant.
const char kShortClipNote[] = "loudness: short clip: measured ungated over ";

// A trim that found no sound and a silent take are said as they are; the
// other findings are warnings.
bool SaidAsItIs(const RecordingFinding& finding) { return finding.kind == "trim-no-sound" || finding.kind == "silent"; }
}  // namespace

// Searching backwards from position 0 can match only at the very start, so a note that merely
// contains the phrase further on is not routine.
bool IsRoutineNote(const std::string& note) { return note.rfind(kShortClipNote, 0) == 0; }

std::vector<std::string> ConformNotes(const ConformResult& result, const ConformOptions& options) {
    std::vector<std::string> notes;
    // The list is walked twice, with SaidAsItIs splitting it: plain statements come first and
    // warnings last, and each finding appears once. A new kind becomes a warning unless SaidAsItIs
    // names it.
    const std::vector<RecordingFinding> findings = RecordingFindings(result, options);
    for (const RecordingFinding& finding : findings)
        if (SaidAsItIs(finding)) notes.push_back(finding.text);
    if (options.loudnessLufs && !result.loudnessSilent && result.loudnessMethod == LoudnessMethod::Ungated)
        notes.push_back(kShortClipNote + FixedDecimals(result.loudnessSeconds, 2) + " s");
    // Room tone cut by a threshold that followed the floor: a builder
    // should know how much of the take went.
    if (options.trim && !options.trimBelowDbfs && !result.trimKeptWhole && result.trimThresholdDbfs > kTrimFloorDbfs)
        notes.push_back(TrimLine(result, options));
    for (const RecordingFinding& finding : findings)
        if (!SaidAsItIs(finding)) notes.push_back("warning: " + finding.text);
    return notes;
}

std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options,
                                            bool withWarnings) {
    std::vector<std::string> lines;
    std::string first = WrittenFormatName(WaveTagOf(result.outputFormat)) + ", " +
                        Counted(result.outputSamples, "sample", "samples") +
                        " (" + Seconds(result.outputSamples, result.outputRate) + ") from " +
                        std::to_string(result.inputRate) + " Hz, " + Counted(result.inputChannels, "channel", "channels");
    if (result.copiedSampleExact) first += "; already accepted, samples copied unchanged";
    lines.push_back(first);
    // Here the cut is reported for every trim, also with a threshold the user chose, whereas
    // ConformNotes mentions it only when the threshold followed the floor. A trim that kept the
    // clip whole is left to its finding.
    if (options.trim && !result.trimKeptWhole) lines.push_back(TrimLine(result, options));
    if (result.noiseFloor && !result.noiseFloor->steady())
        lines.push_back("noise floor: " + FixedDecimals(ClipFloorDbfs(result), 1) + " dBFS, " +
                        FixedDecimals(result.noiseFloor->snrDb(), 1) + " dB below the speech");
    // ConformToLoudness leaves these three unset for a silent take, so no loudness line appears
    // and the "silent" finding speaks for it.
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
    // ConformNotes' findings; its other notes are routine or said above.
    const std::vector<RecordingFinding> findings = RecordingFindings(result, options);
    for (const RecordingFinding& finding : findings)
        if (SaidAsItIs(finding)) lines.push_back(finding.text);
    // Without warnings, only these lines are dropped; a silent take or a trim that found no sound
    // is still reported.
    if (withWarnings)
        for (const RecordingFinding& finding : findings)
            if (!SaidAsItIs(finding)) lines.push_back("warning: " + finding.text);
    return lines;
}

}  // namespace adlib_tool
