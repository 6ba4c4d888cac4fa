#include "voice/voice_build.h"

#include <atomic>
#include <optional>
#include <thread>

#include "catalog/clip_file_name.h"
#include "commands/conform_options.h"
#include "commands/conform_report.h"
#include "voice/file_hash.h"
#include "voice/stop_signal.h"

namespace adlib_tool {
namespace {

// A file matches what the state recorded when its size and time do, or,
// when only its time moved (a copy, a checkout, a touch), its content does.
// On a match `stamp` is the file's current stamp.
bool Matches(const std::filesystem::path& file, const FileStamp& recorded, const std::string& recordedHash,
             FileStamp& stamp) {
    const std::optional<FileStamp> now = StampOf(file);
    if (!now || now->size != recorded.size) return false;
    stamp = *now;
    if (now->time == recorded.time) return true;
    const std::optional<std::string> hash = HashFile(file);
    return hash && *hash == recordedHash;
}

// The previous state's entry when the clip needs no conversion.
std::optional<ClipState> StillCurrent(const ClipJob& job, const std::string& optionsKey, const BuildState& previous) {
    const auto found = previous.find(VoiceFileKey(job.fileName));
    if (found == previous.end()) return std::nullopt;
    ClipState state = found->second;
    if (state.source != job.source.string() || state.options != optionsKey) return std::nullopt;
    if (!Matches(job.source, state.sourceStamp, state.sourceHash, state.sourceStamp)) return std::nullopt;
    if (!Matches(job.output, state.outputStamp, state.outputHash, state.outputStamp)) return std::nullopt;
    state.fileName = job.fileName;
    return state;
}

ClipResult Convert(const ClipJob& job, const ConformOptions& options, const std::string& optionsKey) {
    ClipResult result;
    result.outcome = ClipOutcome::Failed;
    const std::optional<FileStamp> sourceStamp = StampOf(job.source);
    const std::optional<std::string> sourceHash = HashFile(job.source);
    if (!sourceStamp || !sourceHash) {
        result.error = job.source.string() + ": cannot read the recording";
        return result;
    }
    ConformResult conformed;
    try {
        conformed = ConformFile(job.source.string(), job.output.string(), options);
    } catch (const ConformError& error) {
        result.error = error.what();
        return result;
    } catch (const std::exception& error) {
        result.error = job.source.string() + ": " + error.what();
        return result;
    }
    const std::optional<FileStamp> outputStamp = StampOf(job.output);
    const std::optional<std::string> outputHash = HashFile(job.output);
    if (!outputStamp || !outputHash) {
        result.error = job.output.string() + ": cannot read the clip just written";
        return result;
    }
    result.outcome = ClipOutcome::Converted;
    result.state = ClipState{job.fileName, job.source.string(), *sourceStamp, *sourceHash, optionsKey, *outputStamp,
                             *outputHash, conformed.sourceClippedRuns};
    result.notes = ConformNotes(conformed, options);
    return result;
}

}  // namespace

std::vector<ClipResult> RunClipJobs(const std::vector<ClipJob>& jobs, const ConformOptions& options,
                                    const BuildState& previous, unsigned workers, BuildProgress& progress) {
    const std::string optionsKey = ConformOptionsText(options);
    std::vector<ClipResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            if (StopOnSignal::requested()) return;
            const std::size_t index = next++;
            if (index >= jobs.size()) return;
            const ClipJob& job = jobs[index];
            if (std::optional<ClipState> current = StillCurrent(job, optionsKey, previous)) {
                results[index].outcome = ClipOutcome::UpToDate;
                results[index].state = std::move(*current);
                progress.upToDate();
                continue;
            }
            results[index] = Convert(job, options, optionsKey);
            if (results[index].outcome == ClipOutcome::Converted) {
                progress.converted(job.fileName);
                for (const std::string& note : results[index].notes) progress.say(job.fileName + ": " + note);
            } else
                progress.failed(results[index].error);
        }
    };
    if (workers < 1) workers = 1;
    if (workers > jobs.size()) workers = static_cast<unsigned>(jobs.size());
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    return results;
}

}  // namespace adlib_tool
