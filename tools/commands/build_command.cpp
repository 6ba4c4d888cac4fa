// adlib build MANIFEST -o VOICE_DIR [-j N] [conform options]
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "catalog/catalog_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_session.h"
#include "catalog/clip_file_name.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/commands.h"
#include "commands/conform_options.h"
#include "commands/voice_commands.h"
#include "input_file.h"
#include "terminal.h"
#include "voice/build_lock.h"
#include "voice/build_progress.h"
#include "voice/build_state.h"
#include "voice/stop_signal.h"
#include "voice/voice_build.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "build";
// The library's limits: a directory of at most 246 bytes, a completed
// path of at most 259 bytes (260 with its NUL).
constexpr std::size_t kMaxDirectory = 246;
constexpr std::size_t kMaxPath = 259;

// What the manifest asks for, once every line has been checked.
struct BuildPlan {
    std::vector<AudioItemRecord> records;
    std::vector<ClipJob> jobs;  // one per clip file, in manifest order
};

// Checks what the parser cannot see alone: the sources exist, a clip file
// is made from one recording only, paths fit the library. Adds each fault
// to `errors`.
BuildPlan PlanBuild(const Listing& listing, const fs::path& manifestFolder, const std::string& voiceDirectory,
                    std::vector<ListingError>& errors) {
    BuildPlan plan;
    plan.records = listing.records;
    const fs::path voice = fs::absolute(voiceDirectory).lexically_normal();
    const std::string stored = StoredDirectory(voiceDirectory);
    std::map<std::string, std::size_t> jobByFile;  // VoiceFileKey -> job
    std::map<std::string, std::size_t> lineOfJob;
    for (std::size_t i = 0; i < listing.records.size(); ++i) {
        const std::size_t line = listing.lines[i];
        const auto fail = [&](const std::string& message) { errors.push_back({line, message}); };
        fs::path source = fs::path(listing.sources[i]);
        if (source.is_relative()) source = manifestFolder / source;
        source = source.lexically_normal();
        const std::string fileName(adlib::FieldText(listing.records[i].fileName));

        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (!fs::exists(status)) {
            fail("the source " + EscapeBytes(source.string()) + " does not exist");
            continue;
        }
        if (!fs::is_regular_file(status)) {
            fail("the source " + EscapeBytes(source.string()) + " is not a file");
            continue;
        }
        const std::string completed = CompletePath(stored, fileName);
        if (completed.size() > kMaxPath) {
            fail("the clip's path " + EscapeBytes(completed) + " has " + std::to_string(completed.size()) +
                 " bytes; the library opens at most " + std::to_string(kMaxPath));
            continue;
        }
        const fs::path output = (voice / HostPath(fileName)).lexically_normal();
        if (output == source || fs::equivalent(output, source, error)) {
            fail("the source " + EscapeBytes(source.string()) + " is this clip's own file; keep recordings outside "
                 "the voice, or name another file");
            continue;
        }
        const std::string key = VoiceFileKey(fileName);
        const auto known = jobByFile.find(key);
        if (known != jobByFile.end()) {
            if (plan.jobs[known->second].source != source)
                fail("the file " + EscapeBytes(fileName) + " is made from another source on line " +
                     std::to_string(lineOfJob[key]) + "; one clip file has one recording");
            continue;
        }
        jobByFile[key] = plan.jobs.size();
        lineOfJob[key] = line;
        plan.jobs.push_back({fileName, source, output});
    }
    return plan;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool MakeFolders(const std::vector<ClipJob>& jobs, const fs::path& voice) {
    std::error_code error;
    fs::create_directories(voice, error);
    if (error || !fs::is_directory(voice)) {
        std::cerr << Prefix(kCommand) << voice.string() << ": cannot create the voice's folder"
                  << (error ? ": " + error.message() : std::string()) << "\n";
        return false;
    }
    std::set<fs::path> folders;
    for (const ClipJob& job : jobs) folders.insert(job.output.parent_path());
    for (const fs::path& folder : folders) {
        fs::create_directories(folder, error);
        if (error) {
            std::cerr << Prefix(kCommand) << folder.string() << ": cannot create the folder: " << error.message()
                      << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int RunBuild(const BuildOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    std::string text;
    if (const std::string why = ReadInputFile(options.manifest, kTextInputLimit, "manifest", text); !why.empty()) {
        std::cerr << Prefix(kCommand) << options.manifest << ": cannot read the manifest: " << why << "\n";
        return kExitFailed;
    }
    if (options.voiceDirectory.size() > kMaxDirectory || options.voiceDirectory.empty()) {
        std::cerr << Prefix(kCommand) << options.voiceDirectory << ": the voice's directory name has "
                  << options.voiceDirectory.size() << " bytes; the library takes 1 to " << kMaxDirectory << "\n";
        return kExitFailed;
    }
    const Listing listing = ParseListing(text, ListingKind::Manifest);
    std::vector<ListingError> errors = listing.errors;
    const fs::path manifestFolder = fs::absolute(options.manifest).parent_path();
    const BuildPlan plan = PlanBuild(listing, manifestFolder, options.voiceDirectory, errors);
    std::error_code error;
    if (fs::exists(options.voiceDirectory, error) && !fs::is_directory(options.voiceDirectory, error))
        errors.push_back({0, options.voiceDirectory + " exists and is not a folder"});
    if (!errors.empty()) {
        std::stable_sort(errors.begin(), errors.end(),
                         [](const ListingError& a, const ListingError& b) { return a.line < b.line; });
        for (const ListingError& fault : errors) {
            std::cerr << Prefix(kCommand);
            if (fault.line) std::cerr << options.manifest << ":" << fault.line << ": ";
            std::cerr << fault.message << "\n";
        }
        std::cerr << Prefix(kCommand) << Plural(errors.size(), "error", "errors") << "; nothing built\n";
        return kExitFailed;
    }
    if (plan.records.empty()) {
        std::cerr << Prefix(kCommand) << options.manifest << ": the manifest lists no clips\n";
        return kExitFailed;
    }
    for (const Shadowing& shadowing : FindShadowed(plan.records))
        std::cerr << Prefix(kCommand) << options.manifest << ":" << listing.lines[shadowing.index] << ": warning: "
                  << (shadowing.byName ? "name" : "id") << " already on line " << listing.lines[shadowing.shadowedBy]
                  << "; lookups find only that item\n";
    for (const ListingError& warning : listing.warnings)
        std::cerr << Prefix(kCommand) << options.manifest << ":" << warning.line << ": warning: " << warning.message
                  << "\n";

    const fs::path voice = fs::absolute(options.voiceDirectory).lexically_normal();
    if (!MakeFolders(plan.jobs, voice)) return kExitFailed;
    const BuildLock lock(voice);
    if (!lock.failure().empty()) {
        std::cerr << Prefix(kCommand) << lock.failure() << "\n";
        return kExitFailed;
    }
    std::vector<fs::path> clips;
    for (const ClipJob& job : plan.jobs) clips.push_back(job.output);
    RemoveLeftoverTemporaries(clips);
    const fs::path stateFile = voice / kBuildStateName;
    BuildState state = ReadBuildState(stateFile);

    std::vector<ClipResult> results;
    bool interrupted = false;
    {
        StopOnSignal stop;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        BuildProgress progress(plan.jobs.size(), IsTerminal(stderr));
        results = RunClipJobs(plan.jobs, options.conform, state, options.jobs.value_or(cores), progress);
        progress.end();
        interrupted = StopOnSignal::requested();
        // Every clip that is there is recorded, whatever happens next.
        const BuildState before = state;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i].outcome == ClipOutcome::Converted || results[i].outcome == ClipOutcome::UpToDate)
                state[VoiceFileKey(plan.jobs[i].fileName)] = results[i].state;
        }
        if (state == before) {
            // Nothing new to remember.
        } else if (const std::string failure = WriteBuildState(stateFile, state); !failure.empty())
            std::cerr << Prefix(kCommand) << "warning: " << failure
                      << "; the next build converts these clips again\n";
    }

    std::size_t counts[4] = {0, 0, 0, 0};
    for (const ClipResult& result : results) ++counts[static_cast<int>(result.outcome)];
    const std::size_t notStarted = counts[static_cast<int>(ClipOutcome::NotStarted)];
    const std::size_t upToDate = counts[static_cast<int>(ClipOutcome::UpToDate)];
    const std::size_t converted = counts[static_cast<int>(ClipOutcome::Converted)];
    const std::size_t failed = counts[static_cast<int>(ClipOutcome::Failed)];
    const fs::path catalogFile = voice / kCatalogFileName;

    if (interrupted) {
        std::cerr << Prefix(kCommand) << "interrupted: " << converted << " converted, " << upToDate << " up to date, "
                  << failed << " failed, " << notStarted << " not started; " << catalogFile.string()
                  << " not written. The same build goes on from here.\n";
        return kExitFailed;
    }
    if (failed) {
        std::cerr << Prefix(kCommand) << failed << " of " << Plural(plan.jobs.size(), "clip", "clips") << " failed; "
                  << catalogFile.string() << " not written\n";
        return kExitFailed;
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    if (converted == 0)
        std::cout << "nothing to convert: "
                  << (plan.jobs.size() == 1 ? std::string("the clip is")
                                            : "all " + Plural(plan.jobs.size(), "clip", "clips") + " are")
                  << " up to date\n";
    else
        std::cout << "converted " << Plural(converted, "clip", "clips") << " in " << took << " (" << upToDate
                  << " up to date)\n";

    const std::string bytes = CatalogFileBytes(plan.records);
    CatalogFileImage existing;
    if (ReadCatalogFile(catalogFile, existing).empty() && existing.bytes == bytes) {
        std::cout << catalogFile.string() << " unchanged: " << Plural(plan.records.size(), "item", "items") << "\n";
    } else {
        if (const std::string failure = WriteFileReplacing(catalogFile, bytes); !failure.empty()) {
            std::cerr << Prefix(kCommand) << catalogFile.string() << ": " << failure << "\n";
            return kExitFailed;
        }
        std::cout << "wrote " << catalogFile.string() << ": " << Plural(plan.records.size(), "item", "items") << "\n";
    }
    return RunCheck(CheckOptions{options.voiceDirectory});
}

void AddBuildCommand(CLI::App& app, int& status) {
    auto build = std::make_shared<BuildOptions>();
    CLI::App* command = app.add_subcommand("build", "build a voice from a manifest of recordings");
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
    command->footer(
        "The manifest reads like `list --format tsv`: blank lines and lines starting with # are\n"
        "skipped, \\xNN stands for one byte, and each line holds an id (0-65535), a name (at\n"
        "most 31 bytes), the recording (any file conform reads; a relative path is relative to\n"
        "the manifest's folder) and, optionally, the clip's file name in the catalogue (default:\n"
        "the name plus .wav; backslashes make subfolders). Every line is checked first and all\n"
        "faults are reported together; with any fault nothing is built.\n\n"
        "Clips are conformed in parallel into VOICE_DIR, then audiocfg.dat is written in\n"
        "manifest order (a temporary file renamed into place), and the voice is checked as\n"
        "`adlib check` does: its summary and exit status end the build. VOICE_DIR/.adlib-build-state\n"
        "remembers each clip's recording (size, time, XXH3-128 content hash), the options and the\n"
        "clip written, so the next build converts only what changed (delete it to convert all).\n"
        "Ctrl-C stops after the clips in progress: they are kept and remembered, audiocfg.dat\n"
        "is not written, and the same build goes on from there.\n\n"
        "Example:\n  adlib build examples/recordings/voice.manifest -o build/voice\n\n" +
        std::string(kConformOptionsHelp));
    command->callback([build, &status] { status = RunBuild(*build); });
}

}  // namespace adlib_tool
