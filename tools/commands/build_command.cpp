// adlib build MANIFEST -o VOICE_DIR [-j N] [conform options]
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "base/count_text.h"
#include "base/input_file.h"
#include "base/left_to_process_exit.h"
#include "base/memory_reuse.h"
#include "base/messages.h"
#include "base/number_text.h"
#include "base/replacing_file.h"
#include "base/terminal.h"
#include "catalog/catalog_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_loading.h"
#include "catalog/clip_file_name.h"
#include "catalog/shadowing.h"
#include "clip/item_status.h"
#include "commands/build_command.h"
#include "commands/build_progress.h"
#include "commands/check_command.h"
#include "commands/command_line.h"
#include "commands/conform_options.h"
#include "commands/subcommand.h"
#include "media/clip_writer.h"
#include "rules/limits.h"
#include "voice/build_options.h"
#include "voice/build_plan.h"
#include "voice/build_state.h"
#include "voice/build_text_checks.h"
#include "voice/catalog_edits.h"
#include "voice/check_memory.h"
#include "voice/findings_text.h"
#include "voice/line_options.h"
#include "voice/recording_lookup.h"
#include "voice/stop_signal.h"
#include "voice/voice_build.h"
#include "voice/voice_guard.h"
#include "voice/voice_staging.h"
#include "voice/voice_transaction.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "build";
// The library's limit on a directory: at most 246 bytes (the tool asks
// for one without its trailing backslash, whatever the argument ends in).
// The plan holds each completed path to its limit.
constexpr std::size_t kMaxDirectory = adlib::kMaxDirectoryLength;

// The text check of the takes (whether each says its text), kept in
// `state`; the closing check counts what it found.
BuildTextChecks CheckTexts(const BuildOptions& options, const BuildPlan& plan, const fs::path& folder,
                           BuildState& state) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return CheckBuildTexts(plan, folder, state, options.jobs.value_or(cores), !options.noTextCheck);
}

// How many takes it checked, or that this build cannot check them.
void TellTextChecks(const BuildTextChecks& run) {
    if (run.checked)
        std::cout << "checked the texts of " << Counted(run.checked, "take", "takes") << " in "
                  << FixedDecimals(run.seconds, 2) << " s\n";
    if (!run.withoutRecogniser.empty()) std::cout << run.withoutRecogniser << "\n";
}

// Each clip's conversion takes buffers of a few hundred KiB (the decoder's,
// the resampler's, the blocks) and gives them back at its end. By default
// glibc serves the larger ones with fresh mappings and hands freed memory
// at the top of each worker's arena back to the system, so every clip
// faults all of its buffers in again (about 160 page faults a clip). Kept
// in the arenas, they are reused from clip to clip; a worker's memory
// stays what one clip needs.
constexpr std::size_t kClipBuffersMmapFrom = 4 << 20;
constexpr std::size_t kClipBuffersTrimFrom = 64 << 20;

std::string ClipsUpToDate(std::size_t total) {
    return total == 1 ? std::string("the clip is") : "all " + Counted(total, "clip", "clips") + " are";
}

std::string ItemsText(const BuildPlan& plan) { return Counted(plan.records.size(), "item", "items"); }

CommandFailure InterruptedBefore(const std::string& voice) {
    return CommandFailure{kExitFailed, "interrupted: 0 converted, 0 up to date, 0 failed, 0 not started; " + voice +
                                           " left as it was"};
}

// A manifest read and every line checked against the files on disk, with
// the warnings to tell once the build goes ahead.
struct PlannedManifest {
    std::string text;
    BuildPlan plan;
    std::vector<std::string> warnings;  // whole lines, after the command's prefix
};

std::string ManifestText(const BuildOptions& options) {
    Result<std::string> text = ReadInputFile(options.manifest, kTextInputLimit, "manifest");
    if (!text.ok()) Fail(options.manifest + ": cannot read the manifest: " + text.message());
    return std::move(text.value());
}

// Plans the build of the manifest's `text`: each fault is told, and with
// any nothing is built.
PlannedManifest PlanFromManifest(const BuildOptions& options, std::string text) {
    if (options.voiceDirectory.size() > kMaxDirectory || options.voiceDirectory.empty())
        Fail(options.voiceDirectory + ": the voice's directory name has " +
             std::to_string(options.voiceDirectory.size()) + " bytes; the library takes 1 to " +
             std::to_string(kMaxDirectory));
    const Listing listing = ParseListing(text, ListingKind::Manifest);
    std::vector<ListingError> errors = listing.errors;
    const fs::path manifestFolder = fs::absolute(options.manifest).parent_path();
    fs::path voice;
    if (Result<fs::path> real = RealVoiceFolder(options.voiceDirectory, false); real.ok()) {
        voice = std::move(real.value());
    } else {
        const std::string& failure = real.message();
        // A voice whose parent folders are still to be made: planned where
        // they will be.
        std::error_code error;
        if (fs::exists(options.voiceDirectory, error)) errors.push_back({0, failure});
        voice = fs::weakly_canonical(fs::absolute(options.voiceDirectory), error).lexically_normal();
        if (!voice.has_filename()) voice = voice.parent_path();
    }
    PlannedManifest planned{std::move(text), PlanBuild(listing, fs::absolute(options.manifest), manifestFolder,
                                                       options.voiceDirectory, voice, errors),
                            {}};
    const BuildPlan& plan = planned.plan;
    if (StopOnSignal::requested()) throw InterruptedBefore(options.voiceDirectory);
    // An item behind an earlier one with its id or name is never reached.
    for (const Shadowing& shadowing : FindShadowed(plan.records)) {
        const std::string what = shadowing.byName ? "name" : "id";
        const std::string message = "the " + what + " is already on line " +
                                    std::to_string(listing.items[shadowing.shadowedBy].line) +
                                    (shadowing.byName ? " (letter case aside)" : "") + "; lookups find only that item";
        if (options.allowShadowed)
            planned.warnings.push_back(options.manifest + ":" + std::to_string(listing.items[shadowing.index].line) +
                                       ": warning: " + message);
        else
            errors.push_back({listing.items[shadowing.index].line, message + ", so this one can never be played "
                                                                        "(--allow-shadowed builds it anyway)"});
    }
    if (!errors.empty()) {
        std::stable_sort(errors.begin(), errors.end(),
                         [](const ListingError& a, const ListingError& b) { return a.line < b.line; });
        for (const ListingError& fault : errors) {
            std::cerr << Prefix(kCommand);
            if (fault.line) std::cerr << options.manifest << ":" << fault.line << ": ";
            std::cerr << fault.message << "\n";
        }
        Fail(Counted(errors.size(), "error", "errors") + "; nothing built");
    }
    if (plan.records.empty()) Fail(options.manifest + ": the manifest lists no clips");
    for (const ListingError& warning : listing.warnings)
        planned.warnings.push_back(options.manifest + ":" + std::to_string(warning.line) + ": warning: " +
                                   warning.message);
    if (!options.noTextCheck)
        for (const ListingError& note : UnknownWordNotes(listing))
            planned.warnings.push_back(options.manifest + ":" + std::to_string(note.line) + ": warning: " +
                                       note.message);
    return planned;
}

// The manifest as it stands once the voice is locked, so that an add or a
// remove that finished while this build started is built, not undone. The
// plan made before the lock (which refused a faulty manifest before any
// folder was made) stands when the manifest is the same.
PlannedManifest PlanUnderLock(const BuildOptions& options, PlannedManifest planned) {
    std::string now = ManifestText(options);
    if (now != planned.text) planned = PlanFromManifest(options, std::move(now));
    for (const std::string& warning : planned.warnings) std::cerr << Prefix(kCommand) << warning << "\n";
    return planned;
}

// Nothing to convert and the same catalogue: the voice stays as it is and
// only its check is run; no new version is made.
int CheckUnchangedVoice(const BuildOptions& options, VoiceTransaction& change, const BuildPlan& plan,
                        const BuildState& state, std::vector<std::optional<ClipState>> current) {
    if (StopOnSignal::requested()) throw InterruptedBefore(change.voice().string());
    change.Discard();  // what an interrupted build left is moot now
    std::cout << "nothing to convert: " << ClipsUpToDate(plan.jobs.size()) << " up to date\n";
    std::cout << (change.voice() / kCatalogFileName).string() << " unchanged: " << ItemsText(plan) << "\n";
    // Clips that the last check saw as they are now are not opened; the
    // others are checked in full. Each clip is taken as planning looked at
    // it, moments ago.
    const std::vector<std::optional<FileStatus>> looks = ClipLooksOfRecords(plan);
    CheckMemory memory(state, plan.records, &looks);
    // Recordings whose time moved but not their content: their new times
    // are remembered, so the next build need not hash them; and what the
    // check found in clips it loaded whole. The state is the tool's own
    // file, replaced atomically on its own. It is made of `current` (each
    // clip the manifest names, as it is now) and the state's other clips,
    // so that a large voice's state is held twice at most, not three times.
    BuildState updated;
    updated.manifest = state.manifest;
    updated.manifestFile = state.manifestFile;
    updated.command = state.command;
    updated.writtenTime = state.writtenTime;
    updated.fromOlderBuild = state.fromOlderBuild;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i)
        updated.clips[VoiceFileKey(plan.jobs[i].fileName)] = std::move(*current[i]);
    current.clear();
    for (const auto& clip : state.clips) updated.clips.insert(clip);  // where the manifest names it no longer
    updated.catalog = CatalogItems(plan.records);
    TellTextChecks(CheckTexts(options, plan, change.voice(), updated));
    const int checked = RunCheck(CheckOptions{options.voiceDirectory, "text", options.strict}, memory.known(),
                                 memory.seen(), updated, RecordingsOfState(updated, plan.records, &looks));
    memory.Record(updated);
    // A state written in the same tick as a clip's change time cannot vouch
    // for it; written again, it can.
    const bool changed = !(updated == state) || state.fromOlderBuild || memory.checkedInFull() > 0;
    if (checked == kExitOk && changed && !StopOnSignal::requested()) {
        if (const Done saved = SaveBuildState(change.voice(), updated); !saved.ok())
            std::cerr << Prefix(kCommand) << "warning: " << saved.message()
                      << "; the next build looks at those recordings again\n";
    }
    return checked;
}

// How the clips of a build ended, and how a build that stops says so.
struct ClipCounts {
    std::size_t converted = 0, upToDate = 0, failed = 0, notStarted = 0;
};

ClipCounts CountClips(const std::vector<ClipResult>& results) {
    ClipCounts counts;
    for (const ClipResult& result : results) {
        switch (result.outcome) {
            case ClipOutcome::Converted: ++counts.converted; break;
            case ClipOutcome::UpToDate: ++counts.upToDate; break;
            case ClipOutcome::Failed: ++counts.failed; break;
            case ClipOutcome::NotStarted: ++counts.notStarted; break;
        }
    }
    return counts;
}

struct Stopping {
    const VoiceTransaction& change;
    ClipCounts counts;
    std::string stateFailure;  // the staged state could not be written

    CommandFailure operator()(const std::string& why) const {
        std::string message = why + change.voice().string() + " left as it was";
        if (!stateFailure.empty())
            message += "; the clips made could not be recorded (" + stateFailure + ")";
        else if (counts.converted)
            message += "; the clips made wait in " + change.staging().string() + " for the next build";
        return CommandFailure{kExitFailed, message + "."};
    }
    CommandFailure interrupted() const {
        return (*this)("interrupted: " + std::to_string(counts.converted) + " converted, " +
                       std::to_string(counts.upToDate) + " up to date, " + std::to_string(counts.failed) +
                       " failed, " + std::to_string(counts.notStarted) + " not started; ");
    }
    // A step's failure: a stop, or its message.
    CommandFailure after(const Failure& failure) const {
        return failure.kind == FailureKind::Interrupted ? interrupted() : (*this)(failure.message + "; ");
    }
};

// The clips converted into the staged version; every clip made is
// recorded in its state, whatever happens next, so that the next build
// goes on from there.
ClipCounts ConvertClips(const BuildOptions& options, const BuildPlan& plan, const VoiceTransaction& change,
                        BuildState& state) {
    std::vector<ClipJob> staged = plan.jobs;
    for (std::size_t i = 0; i < staged.size(); ++i) staged[i].output = change.staged(plan.clipLocations[i]);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    BuildProgress progress(staged.size(), IsTerminal(stderr), options.verbose);
    // The clips are written unsynced: the staged version is synced once,
    // whole, before it is published.
    ConformOptions unsynced = options.conform;
    unsynced.syncClip = !kStagingSyncsItsFiles;
    const unsigned workers = options.jobs.value_or(cores);
    // With a clip on every core, each worker decodes its own recording.
    unsynced.readAhead = workers == 1;
    std::vector<ClipResult> results = RunClipJobs(staged, unsynced, state, workers, progress);
    progress.end();
    // Moved, not copied: a large voice's states are the bulk of what a
    // build holds.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].outcome == ClipOutcome::Converted || results[i].outcome == ClipOutcome::UpToDate)
            state.clips[VoiceFileKey(plan.jobs[i].fileName)] = std::move(results[i].state);
    }
    // The catalogue this version holds, so that the next build can tell
    // edits made to it since.
    state.catalog = CatalogItems(plan.records);
    return CountClips(results);
}

// The closing check's words, as `adlib check` prints them.
std::string CheckReport(const FolderCheck& check) {
    std::string text;
    if (!check.catalogFailure.empty()) return text;
    if (check.shortCatalog) text += "failed   " + *check.shortCatalog + "\n";
    for (const ItemFindings& item : check.findings.items)
        if (item.status != ItemStatus::Ok) text += ItemLines(item);
    return text + StatusCountsText(check.findings.counts) + "\n";
}

// The state the build starts from, with what it remembers of itself; a
// build that would undo edits made to the catalogue since the last one
// stops and names them (unless told to discard them). The conform options
// become those the voice was built with, unless the command line gives
// others; clips those would change are converted only when asked for.
BuildState StateForBuild(BuildOptions& options, const fs::path& voice, const BuildPlan& plan) {
    BuildState state = LoadBuildState(voice);
    const Result<std::vector<std::string>> undone =
        CatalogEditsUndone(voice, state, plan.records, options.discardEdits);
    if (!undone.ok()) {
        if (!options.discardEdits) Fail(undone.message() + "; --discard-edits builds over it");
        std::cerr << Prefix(kCommand) << "warning: " << undone.message() << "; building over it\n";
    } else if (!undone.value().empty()) {
        // Each edit is named; with --discard-edits as a warning of what the
        // build writes over, else the build stops.
        const std::vector<std::string>& lines = undone.value();
        for (std::size_t i = 0; i < lines.size(); ++i)
            std::cerr << Prefix(kCommand) << (i == 0 && options.discardEdits ? "warning: " : "") << lines[i] << "\n";
        if (!options.discardEdits)
            Fail("nothing built: make the manifest say the same (add and remove edit it too unless --no-manifest), or "
                 "build with --discard-edits to write the manifest's catalogue over these edits");
    }
    options.conform = OptionsAsBuilt(options.conform, options.given, state.command);
    if (const Done same = RefuseChangedOptions(options.voiceDirectory, options.conform, plan.jobs, state);
        !same.ok() && !options.reconvert)
        Fail(same.message());
    if (const std::string inherited =
            InheritedOptionsLine(options.voiceDirectory, options.given, state.command, options.conform);
        !inherited.empty())
        std::cout << inherited << "\n";
    RecordBuild(state, voice, options.manifest, CommandSettings(options.conform));
    return state;
}

void SayConverted(const ClipCounts& counts, std::size_t total, std::chrono::steady_clock::time_point started) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (counts.converted == 0)
        std::cout << "nothing to convert: " << ClipsUpToDate(total) << " up to date\n";
    else
        std::cout << "converted " << Counted(counts.converted, "clip", "clips") << " in " << FixedDecimals(seconds, 2)
                  << " s (" << counts.upToDate << " up to date)\n";
}

// The closing check of the staged version, with progress on a terminal;
// returns its report, which follows what the build says it published. A
// version that fails it is not published.
std::string CheckStagedVersion(const BuildOptions& options, VoiceTransaction& change, const BuildPlan& plan,
                               const BuildState& state, const std::function<Stopping()>& stopped,
                               CheckMemory& memory) {
    CheckProgress progress(plan.records.size());
    Result<FolderCheck> checked = change.Check(memory, state, [&progress](const ItemFindings& item, LoadedClip&) {
        progress.at(item.index);
        if (item.status != ItemStatus::Ok) progress.end();
    });
    progress.end();
    if (!checked.ok()) throw stopped().after(checked.failure());
    if (!checked.value().catalogFailure.empty())
        std::cerr << Prefix("check") << checked.value().catalogFailure << "\n";
    const std::string report = CheckReport(checked.value());
    if (!CheckPasses(checked.value(), options.strict)) {
        std::cout << report;
        throw stopped()("the new version fails its check; ");
    }
    return report;
}

}  // namespace

int RunBuild(BuildOptions options) {
    const auto started = std::chrono::steady_clock::now();
    KeepFreedMemoryForReuse(kClipBuffersMmapFrom, kClipBuffersTrimFrom);
    // Every phase stops cleanly on Ctrl-C or SIGTERM, and a write past the
    // file size limit fails with a message rather than killing the build.
    StopOnSignal stop;
    stop.KeepUntilExit();
    FailWritesPastFileSizeLimit();
    PlannedManifest planned = PlanFromManifest(options, ManifestText(options));
    // The voice's parent holds the lock and the staging folder.
    VoiceTransaction change;
    if (Done locked = change.Lock(options.voiceDirectory, VoiceMustExist::No); !locked.ok()) Fail(locked.message());
    planned = PlanUnderLock(options, std::move(planned));
    const BuildPlan& plan = planned.plan;
    const fs::path voice = change.voice();
    const fs::path catalogFile = voice / kCatalogFileName;
    const std::string catalogBytes = CatalogFileBytes(plan.records);
    BuildState state = StateForBuild(options, voice, plan);
    Result<CatalogFileImage> existing = ReadCatalogFile(catalogFile);
    const bool catalogUnchanged = existing.ok() && existing.value().bytes == catalogBytes;
    std::vector<std::optional<ClipState>> current = CurrentClipStates(plan.jobs, options.conform, state, plan.looks);
    if (catalogUnchanged && std::all_of(current.begin(), current.end(), [](const auto& clip) { return clip; }))
        return CheckUnchangedVoice(options, change, plan, state, std::move(current));

    // The next version, in the staging folder: the current voice linked in,
    // with the clips that an interrupted build already made there.
    if (Done staged = change.Stage(plan, state); !staged.ok()) {
        if (staged.interrupted()) throw InterruptedBefore(voice.string());
        Fail(staged.message() + "; " + voice.string() + " left as it was");
    }
    // The takes' texts once every clip is made (a failed one stops the
    // build anyway), before the state that keeps them is saved.
    const ClipCounts made = ConvertClips(options, plan, change, state);
    const std::size_t clips = plan.jobs.size();
    BuildTextChecks texts;
    if (!made.failed && !made.notStarted && !StopOnSignal::requested())
        texts = CheckTexts(options, plan, change.staging(), state);
    // The state is written once, into the staged version: when the build
    // ends before its swap, with the clips made, so that the next build goes
    // on from them; else after the closing check, with what it found, so
    // that nothing is written into the voice once the new version is in
    // place.
    const auto stopRecorded = [&change, &state, &made] {
        const Done saved = change.SaveState(state);
        return Stopping{change, made, saved.message()};
    };
    if (StopOnSignal::requested()) throw stopRecorded().interrupted();
    if (made.failed)
        throw stopRecorded()(std::to_string(made.failed) + " of " + Counted(clips, "clip", "clips") +
                             " failed; ");
    SayConverted(made, clips, started);
    TellTextChecks(texts);
    if (!catalogUnchanged)
        if (Done written = change.WriteCatalogBytes(catalogBytes); !written.ok())
            throw stopRecorded().after(written.failure());

    // The workers looked at each clip they wrote; the check takes those
    // looks for clips still as they were before now (a change since moves
    // a clip's change time past this time of the file system's clock).
    state.writtenTime = change.StagedClockNow();
    CheckMemory memory(state, plan.records);
    const std::string report = CheckStagedVersion(options, change, plan, state, stopRecorded, memory);
    // What the check found, for the next build: the clips as it saw them
    // are the files the swap puts in place.
    memory.Record(state);
    if (const Done saved = change.SaveState(state); !saved.ok())
        Fail(saved.message() + "; " + voice.string() + " left as it was");
    Result<Published> published = change.Publish(
        [](const std::string& warning) { std::cerr << Prefix(kCommand) << "warning: " << warning << "\n"; });
    if (!published.ok()) throw Stopping{change, made, std::string()}.after(published.failure());
    for (const std::string& warning : published.value().warnings)
        std::cerr << Prefix(kCommand) << "warning: " << warning << "\n";
    std::cout << (catalogUnchanged ? catalogFile.string() + " unchanged: " : "wrote " + catalogFile.string() + ": ")
              << ItemsText(plan) << "\n"
              << report;
    // Told and in place: what remains would only be freed.
    LeaveToProcessExit(std::move(planned), std::move(state), std::move(memory), std::move(current),
                       std::move(existing));
    return kExitOk;
}

CommandRun SetUpBuild(CLI::App& buildCommand) {
    auto build = std::make_shared<BuildOptions>();
    CLI::App* command = &buildCommand;
    command->add_option("MANIFEST", build->manifest, "id<TAB>name<TAB>source[<TAB>fileName] per line")
        ->type_name("")
        ->required();
    command->add_option("-o,--output", build->voiceDirectory, "the voice's folder (made if needed)")
        ->type_name("VOICE_DIR")
        ->required();
    command->add_option_function<unsigned>(
               "-j,--jobs", [build](unsigned jobs) { build->jobs = jobs; },
               "clips converted at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    AddConformOptions(*command, build->conform);
    AddOffSwitches(*command, build->conform);
    AddStrictFlag(*command, build->strict);
    command->add_flag("--discard-edits", build->discardEdits,
                      "write the manifest's catalogue over edits made to audiocfg.dat since the last build\n"
                      "(by hand, make-catalog, add or remove with --no-manifest)");
    command->add_flag("--allow-shadowed", build->allowShadowed,
                      "build items whose id or name an earlier line already has (lookups never reach them)");
    command->add_flag("--no-text-check", build->noTextCheck,
                      "do not check that each take says its text= (the speech recogniser's check)");
    command->add_flag("--reconvert", build->reconvert,
                      "go ahead when the options differ from those the voice was built with, converting\n"
                      "the clips they change (without it such a build stops before it converts anything)");
    command->add_flag("--verbose", build->verbose,
                      "list every short clip measured ungated, rather than count them in one line");
    command->footer(
        "The manifest reads like `list --format tsv`: blank lines and lines starting with # are\n"
        "skipped, \\xNN stands for one byte, and each line holds an id (0-65535), a name (at\n"
        "most 31 bytes), the recording (any file conform reads; a relative path is relative to\n"
        "the manifest's folder) and, optionally, the clip's file name in the catalogue (default,\n"
        "also when the field is empty: the name plus .wav; backslashes make subfolders). Fields\n"
        "after it are the line's own settings, key=value, over the command's options:\n"
        "  trim=on|off  trim-below=floor|DBFS  min-snr=DB  loudness=off|LUFS\n"
        "  channel=mix|left|right|N  format=pcm16|mulaw|alaw  dither=on|off\n"
        "  text=WORDS (what the prompt says; kept in the build state)\n"
        "e.g. `9<TAB>beep<TAB>beep.flac<TAB><TAB>loudness=off`. Every line is checked first and\n"
        "all faults are reported together; with any fault nothing is built. An id or a name\n"
        "(letter case aside) that an earlier line has is a fault: lookups never reach it.\n\n"
        "The next version of the voice is made beside it (.NAME.adlib-staging in its parent\n"
        "folder): the current files linked in, the changed clips conformed in parallel, then\n"
        "audiocfg.dat in manifest order; it is checked as `adlib check` does (its summary and\n"
        "exit status end the build) and then swapped into place in one step, so the voice is\n"
        "the old one or the whole new one (an engine that keeps the catalogue across a build\n"
        "loads it again: it opens clips by path). VOICE_DIR/.adlib/build-state remembers\n"
        "each clip's recording (relative to the manifest's folder; size, time, XXH3-128 content\n"
        "hash), its options and the clip written, so the next build converts only what changed\n"
        "(delete it to convert all), what the check found in each clip (a clip file still as the\n"
        "check saw it is then not opened at all), and the catalogue written: a build over\n"
        "a catalogue edited since, whose edits the manifest lacks, stops and names them\n"
        "(--discard-edits). It keeps the build's conform options too: a later build or add\n"
        "takes them wherever its command line gives none, and a build whose options would change\n"
        "clips names the difference and stops before converting anything (--reconvert goes on).\n"
        "Ctrl-C stops after the clips in progress: the\n"
        "voice stays as it was, the clips made wait in the staging folder, and the same build\n"
        "goes on from there. build, add and remove take one lock (.NAME.adlib-lock).\n\n"
        "Example:\n  adlib build examples/recordings/voice.manifest -o build/voice\n\n" +
        std::string(kConformOptionsHelp));
    return [build, command] {
        build->given = GivenConformSettings(*command, build->conform);
        return RunBuild(*build);
    };
}

}  // namespace adlib_tool
