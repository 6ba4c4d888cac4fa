// The steps that conform's plain path (conform.cpp) and its --loudness path
// (conform_loudness.cpp) share.
#ifndef ADLIB_TOOLS_MEDIA_CONFORM_STEPS_H
#define ADLIB_TOOLS_MEDIA_CONFORM_STEPS_H

#include <cstddef>
#include <functional>
#include <memory>

#include "media/clip_sink.h"
#include "media/conform.h"
#include "media/recording_reader.h"
#include "media/source_scan.h"
#include "media/spill_file.h"

namespace adlib_tool {

constexpr std::size_t kBlockFrames = 16384;

struct Plan {
    ClipFormat format;
    unsigned rate;
    bool copy;  // the recording is in an accepted form: its samples are copied
};

Plan Decide(const RecordingInfo& info, const ConformOptions& options);

// Every block of the recording as one channel at the target rate. Returns
// what the reading noticed; a recording with non-finite samples is refused
// once all are counted.
// `readAhead` as ConformOptions::readAhead.
SourceScan ForEachMonoBlock(RecordingReader& reader, const ChannelChoice& channel, unsigned rate, bool readAhead,
                            const std::function<void(const float*, std::size_t)>& consume);

// A file (atomically replaced) or memory.
// `synced` false leaves syncing a file clip to a caller that syncs a whole
// folder.
std::unique_ptr<ClipSink> OpenClipSink(const ClipOutput& output, ClipFormat format, bool synced,
                                       bool keepExisting);

// A spill for the clip's signal: beside the clip's file (so on its file
// system), or in memory for a clip made in memory.
std::unique_ptr<SpillFile> OpenSpill(const ClipOutput& output);

// The recording's clipping and a quiet channel (when mixed) into the result.
void NoteSource(const SourceScan& scan, const ConformOptions& options, ConformResult& result);

// --trim's threshold in dBFS at the clip's level, for a clip made at
// `gainDb` from a recording with this floor: the fixed one when given,
// else the floor (moved by the gain) plus kTrimOverFloorDb, never below
// kTrimFloorDbfs.
double TrimThresholdDbfs(const ConformOptions& options, const std::optional<NoiseFloor>& floor, double gainDb);

void ConformToLoudness(RecordingReader& reader, const ClipOutput& output, const ConformOptions& options,
                       const Plan& plan, ConformResult& result);

}  // namespace adlib_tool

#endif
