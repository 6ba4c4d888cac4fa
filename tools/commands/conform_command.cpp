// adlib conform INPUT -o OUTPUT [conform options] [--force]
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/replacing_file.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "clip/output_file.h"
#include "commands/conform_options.h"
#include "commands/subcommand.h"
#include "media/conform.h"
#include "media/conform_report.h"

namespace adlib_tool {
namespace {

struct ConformCommandOptions {
    std::string input;
    std::string output;
    ConformOptions conform;
    bool force = false;
};

int RunConform(const ConformCommandOptions& options) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status outputStatus = fs::status(options.output, error);
    if (fs::exists(outputStatus)) {
        if (fs::is_directory(outputStatus))
            Fail(EscapeBytes(options.output) + ": is a folder; name the clip file to write");
        if (fs::equivalent(options.input, options.output, error))
            Fail(EscapeBytes(options.output) + ": is the input itself; a recording is never written over");
    }
    // A clip is a file whose header is written last: never a stream. And
    // not one of the tool's own files in a voice's folder.
    const ResolvedOutput resolved = ResolveOutput(options.output);
    if (resolved.kind == OutputKind::Stream || resolved.kind == OutputKind::Other)
        Fail(EscapeBytes(options.output) + ": is " + OutputKindText(options.output) +
             "; a clip is written as a file (its header comes last): name a file");
    OutputRule clipsMayBeReplaced;
    clipsMayBeReplaced.withClips = false;
    if (const Done allowed = CheckVoiceOutput(options.output, {}, clipsMayBeReplaced); !allowed.ok())
        Fail(EscapeBytes(options.output) + ": " + allowed.message() + "; conform writes clips only");
    // An existing file is replaced only with --force, as by every command.
    if (resolved.kind == OutputKind::RegularFile && !options.force)
        Fail(EscapeBytes(options.output) + ": " + kExistsUseForce);
    SweepLeftovers(resolved.real.empty() ? fs::path(options.output) : resolved.real);
    ConformOptions conform = options.conform;
    conform.keepExistingClip = !options.force;  // and one that appears while the clip is made
    // A ConformError is told as any failure is, by the tool's one handler.
    const ConformResult result = ConformFile(options.input, options.output, conform);
    const std::vector<std::string> lines = ConformReportLines(result, options.conform);
    std::cout << "wrote " << EscapeBytes(options.output) << ": " << lines.front() << "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) std::cout << lines[i] << "\n";
    return kExitOk;
}

}  // namespace

// The options are bound by reference to an object that the parse fills after this function has
// returned. The returned closure shares ownership of it, so the CommandRun must be kept until the
// parse and the run are over.
CommandRun SetUpConform(CLI::App& conformCommand) {
    auto conform = std::make_shared<ConformCommandOptions>();
    CLI::App* command = &conformCommand;
    command->add_option("INPUT", conform->input, "the recording: any file libsndfile reads")
        ->type_name("")
        ->required();
    command->add_option("-o,--output", conform->output, "the WAVE clip to write (never the input)")
        ->type_name("FILE")
        ->required();
    AddConformOptions(*command, conform->conform);
    command->add_flag("--force", conform->force, "replace OUTPUT if it exists");
    // The std::string is needed: two character arrays cannot be joined with +.
    command->footer(std::string(kConformOptionsHelp) +
                    "\n\nOUTPUT is written beside itself under a temporary name and renamed into place, so\n"
                    "an interrupted run leaves the old file or none. Exit status 1 when the recording\n"
                    "cannot be read or the clip cannot be written; nothing is left behind then.\n\n"
                    "Example:\n  adlib conform take3.flac -o voice/hello.wav --trim --loudness -20");
    return [conform] { return RunConform(*conform); };
}

}  // namespace adlib_tool
