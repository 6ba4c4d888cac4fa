// The conversions of a voice build: each clip file of the manifest made
// from its recording, in parallel, skipping those whose recording, options
// and file are as the last build left them.
#ifndef ADLIB_TOOLS_VOICE_VOICE_BUILD_H
#define ADLIB_TOOLS_VOICE_VOICE_BUILD_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/manifest_settings.h"
#include "media/conform.h"
#include "voice/conversion_progress.h"
#include "voice/build_state.h"

namespace adlib_tool {

// One clip file to make; several records may share it.
struct ClipJob {
    std::string fileName;            // as the catalogue names it
    std::filesystem::path source;    // the recording, absolute
    std::filesystem::path output;    // where the clip is written
    // The recording as the state keeps it: relative to the manifest's
    // folder when the manifest names it so, so that moving the folder with
    // its manifest changes nothing.
    std::string sourceKey;
    LineSettings settings;           // the line's own settings, over the command's options
};

// A job's recording and clip file as a look just before saw them (none
// where nothing was there).
struct JobLooks {
    std::optional<FileStatus> recording;
    std::optional<FileStatus> clip;
};

// How the state keeps a recording that a manifest line names: a relative
// path as it stands (normalised, '/' between parts), an absolute one
// whole.
std::string RecordingKey(const std::filesystem::path& asNamed);

enum class ClipOutcome { NotStarted, UpToDate, Converted, Failed };

struct ClipResult {
    ClipOutcome outcome = ClipOutcome::NotStarted;
    std::string error;   // for Failed: names the file and the cause
    ClipState state;     // for UpToDate and Converted: what the state file keeps
    std::vector<std::string> notes;  // for Converted: conform's notes and warnings, one line each
};

// For each job, its state when it needs no conversion (as RunClipJobs
// would find): a build whose clips are all current makes no new version of
// the voice. With `looks` (one for each job), the files are compared as
// those looks saw them rather than looked at again.
std::vector<std::optional<ClipState>> CurrentClipStates(const std::vector<ClipJob>& jobs,
                                                        const ConformOptions& options, const BuildState& previous,
                                                        const std::vector<JobLooks>& looks = {});

// Runs the jobs on `workers` threads, each with `options` and its line's
// settings. Before each job a worker looks at
// StopOnSignal; once a stop is asked for, jobs not yet started stay
// NotStarted while those in progress finish.
std::vector<ClipResult> RunClipJobs(const std::vector<ClipJob>& jobs, const ConformOptions& options,
                                    const BuildState& previous, unsigned workers, ConversionProgress& progress);

}  // namespace adlib_tool

#endif
