#include "voice/voice_build.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "media/conform_options_text.h"
#include "media/conform_report.h"
#include "voice/check_memory.h"
#include "voice/file_hash.h"
#include "voice/line_options.h"
#include "voice/stop_signal.h"

namespace adlib_tool {
namespace {

// A file matches what the state recorded when its size and time do, or,
// when its time moved (a copy, a checkout, a touch), its content does. A
// recorded time that is not older than the state itself proves nothing:
// the file may have been written again within the same tick of the file
// system's clock, so its content decides. With `byChange` (a recording),
// a change time that moved since it was recorded (an edit whose time was
// set back with `touch -r`, but also a chmod or a new link) has the content
// decide too. On a match `now` is the file's current stamp.
// `stamp` is the file's, as a look just taken found it.
bool Matches(const std::filesystem::path& file, const std::optional<FileStamp>& stamp, const FileStamp& recorded,
             const std::string& recordedHash, const std::optional<std::int64_t>& stateTime, bool byChange,
             FileStamp& now) {
    if (!stamp || stamp->size != recorded.size) return false;
    now = *stamp;
    const bool sameChange = !byChange || recorded.changed == 0 || stamp->changed == recorded.changed;
    if (stamp->time == recorded.time && stateTime && recorded.time < *stateTime && sameChange) return true;
    const std::optional<std::string> hash = HashFile(file);
    return hash && *hash == recordedHash;
}

// The previous state's entry, brought up to date, when the clip needs no
// conversion. A source recorded relative to the manifest's folder is the
// same recording when the folder moved with its manifest; one recorded by
// an older build is absolute. With `looks`, the recording and the clip are
// as those saw them; else each is looked at now.
std::optional<ClipState> StillCurrent(const ClipJob& job, const std::string& optionsKey, const BuildState& previous,
                                      const JobLooks* looks = nullptr) {
    const auto found = previous.clips.find(VoiceFileKey(job.fileName));
    if (found == previous.clips.end()) return std::nullopt;
    ClipState state = found->second;
    if (state.source != job.sourceKey && state.source != job.source.string()) return std::nullopt;
    if (state.options != optionsKey) return std::nullopt;
    // Made by a build that kept no findings about its recording: measured again.
    if (!state.recording) return std::nullopt;
    FileStamp sourceNow, outputNow;
    if (!Matches(job.source, looks ? StampFrom(looks->recording) : StampOf(job.source), state.sourceStamp,
                 state.sourceHash, previous.writtenTime, true, sourceNow))
        return std::nullopt;
    if (!Matches(job.output, looks ? StampFrom(looks->clip) : StampOf(job.output), state.outputStamp,
                 state.outputHash, previous.writtenTime, false, outputNow))
        return std::nullopt;
    state.sourceStamp = sourceNow;
    state.outputStamp = outputNow;
    state.fileName = job.fileName;
    state.source = job.sourceKey;
    state.text = job.settings.text.value_or("");
    return state;
}

// A conversion's message names the recording and the clip as they were
// opened; shown as listings show names, a newline in one among them.
std::string WithNamesShown(std::string message, const ClipJob& job) {
    for (const std::string& name : {job.source.string(), job.output.string()}) {
        const std::string shown = EscapeBytes(name);
        if (shown == name || name.empty()) continue;
        for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, at + shown.size()))
            message.replace(at, name.size(), shown);
    }
    return message;
}

// Recordings up to this size are read whole, hashed and decoded from the
// one read; a longer one is decoded from its file and read again to hash.
constexpr std::size_t kHeldRecordingBytes = std::size_t{16} << 20;

ClipResult Convert(const ClipJob& job, const ConformOptions& options, const std::string& optionsKey,
                   HeldFile& recording) {
    ClipResult result;
    result.outcome = ClipOutcome::Failed;
    std::optional<FileStamp> sourceStamp = recording.Read(job.source, kHeldRecordingBytes);
    std::optional<std::string> sourceHash;
    const bool held = sourceStamp.has_value();
    if (held) {
        sourceHash = HashBytes(recording.data(), recording.size());
    } else {
        sourceStamp = StampOf(job.source);
        sourceHash = HashFile(job.source);
    }
    if (!sourceStamp || !sourceHash) {
        result.error = EscapeBytes(job.source.string()) + ": cannot read the recording";
        return result;
    }
    std::optional<std::string> outputHash;
    const WrittenClipSeen seen = [&outputHash](const std::uint8_t* bytes, std::size_t count) {
        outputHash = HashBytes(bytes, count);
    };
    const std::string source = job.source.string();
    ConformResult conformed;
    try {
        conformed = ConformFile(held ? RecordingInput::ReadFile(source, recording.data(), recording.size())
                                     : RecordingInput::File(source),
                                ClipOutput::File(job.output.string(), seen), options);
    } catch (const ConformError& error) {
        result.error = WithNamesShown(error.what(), job);
        return result;
    } catch (const std::exception& error) {
        result.error = EscapeBytes(job.source.string()) + ": " + error.what();
        return result;
    }
    const std::optional<FileStamp> outputStamp = StampOf(job.output);
    // A clip too long to be written in one piece is read back.
    if (!outputHash) outputHash = HashFile(job.output);
    if (!outputStamp || !outputHash) {
        result.error = EscapeBytes(job.output.string()) + ": cannot read the clip just written";
        return result;
    }
    result.outcome = ClipOutcome::Converted;
    result.state.fileName = job.fileName;
    result.state.source = job.sourceKey;
    result.state.sourceStamp = *sourceStamp;
    result.state.sourceHash = *sourceHash;
    result.state.options = optionsKey;
    result.state.outputStamp = *outputStamp;
    result.state.outputHash = *outputHash;
    result.state.text = job.settings.text.value_or("");
    result.state.sourceClippedRuns = conformed.sourceClippedRuns;
    result.state.recording = VerdictOf(conformed, options);
    result.state.checked = LookAtWrittenClip(job.output, *outputHash);
    result.notes = ConformNotes(conformed, options);
    return result;
}

}  // namespace

std::string RecordingKey(const std::filesystem::path& asNamed) {
    // Normalising is purely lexical and needs no file on disk: "takes/../raw/one.wav" becomes
    // "raw/one.wav", so both spellings give one key.
    return asNamed.is_relative() ? asNamed.lexically_normal().generic_string() : asNamed.lexically_normal().string();
}

std::vector<std::optional<ClipState>> CurrentClipStates(const std::vector<ClipJob>& jobs,
                                                        const ConformOptions& options, const BuildState& previous,
                                                        const std::vector<JobLooks>& looks) {
    std::vector<std::optional<ClipState>> current;
    current.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        current.push_back(StillCurrent(jobs[i], ConformOptionsText(WithLineSettings(options, jobs[i].settings)),
                                       previous, i < looks.size() ? &looks[i] : nullptr));
    return current;
}

std::vector<ClipResult> RunClipJobs(const std::vector<ClipJob>& jobs, const ConformOptions& options,
                                    const BuildState& previous, unsigned workers, ConversionProgress& progress) {
    std::vector<ClipResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    // Set when a worker failed beyond its job (out of memory, say): the
    // others take no further job, and the failure is thrown once all have
    // ended.
    std::atomic<bool> abandoned{false};
    std::exception_ptr thrown;
    std::mutex thrownLock;
    const auto jobsOfOneWorker = [&] {
        HeldFile recording;
        for (;;) {
            if (StopOnSignal::requested() || abandoned) return;
            const std::size_t index = next++;
            if (index >= jobs.size()) return;
            const ClipJob& job = jobs[index];
            const ConformOptions lineOptions = WithLineSettings(options, job.settings);
            const std::string optionsKey = ConformOptionsText(lineOptions);
            if (std::optional<ClipState> current = StillCurrent(job, optionsKey, previous)) {
                results[index].outcome = ClipOutcome::UpToDate;
                results[index].state = std::move(*current);
                progress.upToDate();
                continue;
            }
            results[index] = Convert(job, lineOptions, optionsKey, recording);
            if (results[index].outcome == ClipOutcome::Converted) {
                progress.converted(job.fileName);
                for (const std::string& note : results[index].notes)
                    progress.note(EscapeBytes(job.fileName) + ": " + note, IsRoutineNote(note));
            } else
                progress.failed(results[index].error);
        }
    };
    const auto work = [&] {
        try {
            jobsOfOneWorker();
        } catch (...) {
            abandoned = true;
            const std::lock_guard<std::mutex> hold(thrownLock);
            if (!thrown) thrown = std::current_exception();
        }
    };
    if (workers < 1) workers = 1;
    if (workers > jobs.size()) workers = static_cast<unsigned>(jobs.size());
    // Every thread started is joined, however the start of the next ends:
    // a thread the system will not give leaves the jobs to the workers
    // already running.
    std::vector<std::thread> threads;
    try {
        threads.reserve(workers);
        for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
    } catch (const std::exception&) {
    }
    work();
    for (std::thread& thread : threads) thread.join();
    if (thrown) std::rethrow_exception(thrown);
    return results;
}

}  // namespace adlib_tool
