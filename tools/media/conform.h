// Conforming a recording: any file libsndfile reads, at any depth and
// channel count and at rates from 1 kHz to 768 kHz, becomes a WAVE clip
// that the library accepts (16 kHz 16-bit PCM, or 8 kHz A-law / mu-law),
// written atomically (or into memory).
#ifndef ADLIB_TOOLS_MEDIA_CONFORM_H
#define ADLIB_TOOLS_MEDIA_CONFORM_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/noise_floor.h"
#include "base/recording_finding.h"
#include "base/wave_formats.h"
#include "media/loudness_method.h"
#include "media/recording_input.h"

namespace adlib_tool {

// --trim: the floor-relative threshold lies this far above the measured
// floor (a frame RMS) so that the noise's own peaks stay below it, and
// never below kTrimFloorDbfs.
constexpr double kTrimOverFloorDb = 15;
constexpr double kTrimFloorDbfs = -50;

// The true peak (dBTP) that --loudness keeps a clip at or below.
constexpr double kTruePeakCeilingDb = -1.0;

// Which channel becomes the mono clip: the mean of all (Mix), or one,
// counted from 0 (Left is 0, Right is 1).
struct ChannelChoice {
    bool mix = true;
    unsigned index = 0;
};

struct ConformOptions {
    ClipFormat format = ClipFormat::Pcm16;
    // False when no format was asked for: a recording that already is 8 kHz
    // A-law or mu-law then stays so; anything else becomes Pcm16.
    bool formatChosen = false;
    ChannelChoice channel;
    // Cut leading and trailing silence, 50 ms kept each side: every sample
    // below trimBelowDbfs when given, else below the measured noise floor
    // plus kTrimOverFloorDb, and never below -50 dBFS.
    bool trim = false;
    std::optional<double> trimBelowDbfs;  // a fixed threshold (--trim-below), which implies trim
    double minSnrDb = kDefaultMinSnrDb;   // a take whose speech is closer to its floor is noisy
    std::optional<double> loudnessLufs;  // integrated loudness target, true peak <= -1 dBTP
    bool dither = false;               // TPDF dither before quantising to 16 bits
    // False for a caller that syncs the whole folder itself before it
    // makes the clips visible; the clip is then renamed into place unsynced.
    bool syncClip = true;
    // An existing file at the output is kept and the run fails ("exists;
    // --force replaces it"), checked as the clip takes its name: conform
    // without --force. Neither this nor syncClip changes the clip's bytes.
    bool keepExistingClip = false;
    // Whether the recording is decoded on a thread of its own, a few blocks
    // ahead of the resampling. False for a caller that runs a conform on
    // every core at once (a build), where the thread would only add
    // switches; the clip's bytes are the same either way.
    bool readAhead = true;
};

// Everything a conform run learnt, for its report and for `build`'s state.
struct ConformResult {
    bool copiedSampleExact = false;    // the input was already accepted: samples copied
    std::uint64_t inputFrames = 0;
    unsigned inputRate = 0;
    unsigned inputChannels = 0;
    ClipFormat outputFormat = ClipFormat::Pcm16;
    unsigned outputRate = 0;           // 16000 for Pcm16, 8000 for G.711
    std::uint64_t outputSamples = 0;   // stored samples in the output's data chunk
    std::uint64_t trimmedLeading = 0;  // stored samples cut by --trim at the start
    std::uint64_t trimmedTrailing = 0; // and at the end
    std::optional<double> loudnessBefore;  // LUFS, when --loudness was asked for
    std::optional<double> loudnessAfter;
    std::optional<double> gainDb;
    std::optional<double> truePeakAfter;   // dBTP of the clip as delivered
    bool heldByPeakCeiling = false;    // the -1 dBTP ceiling kept it below the target
    // No gain tried kept the clip's true peak under the ceiling:
    // truePeakAfter is above it, and the output says by how much.
    bool overPeakCeiling = false;
    // --loudness: how the written clip's loudness was measured (ungated
    // over `loudnessSeconds` for a clip under 400 ms; a silent clip is
    // written without gain).
    LoudnessMethod loudnessMethod = LoudnessMethod::Gated;
    double loudnessSeconds = 0;
    bool loudnessSilent = false;
    bool trimKeptWhole = false;        // --trim found nothing above its threshold: kept whole
    double trimThresholdDbfs = kTrimFloorDbfs;  // what --trim cut below, at the clip's level
    // The recording's noise floor and speech level as mixed and resampled,
    // before any gain (none for a recording under 200 ms, or one copied
    // as G.711 codes).
    std::optional<NoiseFloor> noiseFloor;
    // What the recording itself holds, for warnings.
    std::uint64_t sourceClippedRuns = 0;   // runs of 3 or more full-scale samples
    std::uint64_t sourceLongestClippedRun = 0;
    std::optional<unsigned> quietChannel;  // counted from 0, when mixed and 20 dB or more below
    unsigned loudestChannel = 0;
    double quietChannelBelowDb = 0;    // infinite for a silent channel
};

// The whole clip as it went to its file, header first, for a caller that
// hashes what it wrote without reading it back.
using WrittenClipSeen = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// Where the clip goes: a file (written atomically) or memory.
struct ClipOutput {
    std::string name;  // what messages call it: the path, or a label
    std::string path;  // empty for memory
    std::vector<std::uint8_t>* memory = nullptr;
    // For a file: shown the clip once it is written, when it was short
    // enough to be written in one piece (ClipWriter).
    WrittenClipSeen seen;

    static ClipOutput File(const std::string& path, WrittenClipSeen seen = {}) {
        return ClipOutput{path, path, nullptr, std::move(seen)};
    }
    static ClipOutput Memory(const std::string& name, std::vector<std::uint8_t>& bytes) {
        return ClipOutput{name, std::string(), &bytes, {}};
    }
};

// A conform run that cannot finish: the message names the file and the
// cause. Nothing is left behind: no output and no temporary file.
class ConformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Conforms INPUT into OUTPUT (a temporary file in OUTPUT's folder, renamed
// into place). Refuses to write over INPUT itself; an existing OUTPUT is
// replaced unless options.keepExistingClip (the caller's `--force`).
// Throws ConformError.
ConformResult ConformFile(const std::string& input, const std::string& output, const ConformOptions& options);
// The same from a file whose bytes the caller holds (RecordingInput::ReadFile)
// or names (RecordingInput::File) into a file output, which may show the
// clip it wrote (ClipOutput::seen).
ConformResult ConformFile(const RecordingInput& input, const ClipOutput& output, const ConformOptions& options);

// The same from any input to any output; a memory output gets the whole
// clip (header and data) only when the run succeeds.
ConformResult Conform(const RecordingInput& input, const ClipOutput& output, const ConformOptions& options);

}  // namespace adlib_tool

#endif
