/*
 * Feeds a recording to a callback as mono blocks at the target rate, opens the places a clip and
 * its spill are written to, and carries what the reading noticed into the result. ForEachMonoBlock
 * hands blocks on as they are read and judges the scan only after the last, so a caller may have
 * consumed the whole signal before the refusal is thrown and must not treat its output as final
 * until the call returns. That returned scan is what NoteSource takes.
 */
#include "media/conform_steps.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/count_text.h"
#include "base/number_text.h"
#include "media/block_reader.h"
#include "media/clip_writer.h"
#include "media/resampler.h"

namespace adlib_tool {

SourceScan ForEachMonoBlock(RecordingReader& reader, const ChannelChoice& channel, unsigned rate, bool readAhead,
                            const std::function<void(const float*, std::size_t)>& consume) {
    const RecordingInfo& info = reader.info();
    std::unique_ptr<Resampler> resampler;
    SourceScan scan;
    try {
        // Made only when the rates differ; at equal rates the mono samples reach the callback
        // unconverted.
        if (info.rate != rate) resampler = std::make_unique<Resampler>(info.rate, rate, info.frames);
        MonoBlockReader blocks(reader, channel, kBlockFrames, readAhead);
        std::vector<float> mono;
        while (blocks.Next(mono)) {
            if (!resampler) {
                consume(mono.data(), mono.size());
                continue;
            }
            std::size_t count = 0;
            const float* converted = resampler->Process(mono.data(), mono.size(), count);
            if (count > 0) consume(converted, count);
        }
        // The resampler may still hold the end of the signal when the blocks run out; without this
        // step the clip could lose its tail.
        if (resampler) {
            std::size_t count = 0;
            const float* converted = resampler->Finish(count);
            if (count > 0) consume(converted, count);
        }
        scan = blocks.scan();
    } catch (const ConformError&) {
        // Caught ahead of the handler below, so that a message already made for the user does not
        // get the path put before it again.
        throw;
    } catch (const std::runtime_error& error) {
        throw ConformError(reader.path() + ": " + error.what());
    }
    if (scan.nonFinite > 0) {
        // The frame is counted at the recording's own rate, not the target one: frame 66150 at
        // 44100 Hz is 1.500 s.
        const std::string at = FixedDecimals(static_cast<double>(scan.firstNonFiniteFrame) / info.rate, 3) + " s";
        throw ConformError(reader.path() + ": holds " + Counted(scan.nonFinite, "unusable sample", "unusable samples") +
                           " (NaN, infinite, or more than 120 dB above full scale), the first at frame " +
                           std::to_string(scan.firstNonFiniteFrame) + " (" + at + "), channel " +
                           std::to_string(scan.firstNonFiniteChannel + 1) + "; refused, as they would become full-scale bursts");
    }
    return scan;
}

std::unique_ptr<ClipSink> OpenClipSink(const ClipOutput& output, ClipFormat format, bool synced,
                                       bool keepExisting) {
    if (output.memory) return std::make_unique<MemoryClip>(*output.memory, format, output.name);
    return std::make_unique<ClipWriter>(output.path, format, synced, keepExisting, output.seen);
}

std::unique_ptr<SpillFile> OpenSpill(const ClipOutput& output) {
    if (output.memory) return std::make_unique<SpillFile>(output.name);
    // A bare file name has an empty parent, which stands for the current folder.
    const std::filesystem::path parent = std::filesystem::path(output.path).parent_path();
    return std::make_unique<SpillFile>(parent.empty() ? std::string(".") : parent.string(), output.name);
}

void NoteSource(const SourceScan& scan, const ConformOptions& options, ConformResult& result) {
    result.sourceClippedRuns = scan.clippedRuns;
    result.sourceLongestClippedRun = scan.longestClippedRun;
    if (!options.channel.mix) return;
    if (const std::optional<QuietChannel> quiet = FindQuietChannel(scan)) {
        result.quietChannel = quiet->quiet;
        result.loudestChannel = quiet->loudest;
        result.quietChannelBelowDb = quiet->belowDb;
    }
}

double TrimThresholdDbfs(const ConformOptions& options, const std::optional<NoiseFloor>& floor, double gainDb) {
    if (options.trimBelowDbfs) return *options.trimBelowDbfs;
    if (!floor || floor->steady()) return kTrimFloorDbfs;
    // The floor was measured before the gain: -60 dBFS with a gain of 6 dB lies at -54 in the
    // clip, and the margin is added to that.
    return std::max(kTrimFloorDbfs, floor->floorDbfs + gainDb + kTrimOverFloorDb);
}

}  // namespace adlib_tool
