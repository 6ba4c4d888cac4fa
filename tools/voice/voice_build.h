// The conversions of a voice build: each clip file of the manifest made
// from its recording, in parallel, skipping those whose recording, options
// and file are as the last build left them.
#ifndef ADLIB_TOOLS_VOICE_VOICE_BUILD_H
#define ADLIB_TOOLS_VOICE_VOICE_BUILD_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "media/conform.h"
#include "voice/build_progress.h"
#include "voice/build_state.h"

namespace adlib_tool {

// One clip file to make; several records may share it.
struct ClipJob {
    std::string fileName;            // as the catalogue names it
    std::filesystem::path source;    // the recording, absolute
    std::filesystem::path output;    // where the clip is written
};

enum class ClipOutcome { NotStarted, UpToDate, Converted, Failed };

struct ClipResult {
    ClipOutcome outcome = ClipOutcome::NotStarted;
    std::string error;   // for Failed: names the file and the cause
    ClipState state;     // for UpToDate and Converted: what the state file keeps
    std::vector<std::string> notes;  // for Converted: conform's notes and warnings, one line each
};

// Runs the jobs on `workers` threads. Before each job a worker looks at
// StopOnSignal; once a stop is asked for, jobs not yet started stay
// NotStarted while those in progress finish.
std::vector<ClipResult> RunClipJobs(const std::vector<ClipJob>& jobs, const ConformOptions& options,
                                    const BuildState& previous, unsigned workers, BuildProgress& progress);

}  // namespace adlib_tool

#endif
