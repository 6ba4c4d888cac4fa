// adlib report VOICE_DIR -o REPORT.html [--title TEXT] [--audio embed|link|none] [--sources] [--force]
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>


#include "base/memory_reuse.h"
#include "base/replacing_file.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "clip/output_file.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "report/voice_report.h"

namespace adlib_tool {
namespace {

struct ReportCommandOptions {
    ReportOptions report;
    std::string audio = "embed";
    double embedLimitMib = 64;
    bool force = false;
};

// The page, and the folder of linked clips beside it, replace what is
// there only with --force, as every output of the tool does; empty when
// nothing stands in the way.
std::string ExistingOutputFault(const ReportCommandOptions& options) {
    if (options.force) return {};
    // A voice's own file is refused as such by the report, --force or not.
    if (!CheckVoiceOutput(options.report.output, VoiceOwnFiles(options.report.directory, true, true)).ok())
        return {};
    if (ResolveOutput(options.report.output).kind == OutputKind::RegularFile)
        return EscapeBytes(options.report.output) + ": " + kExistsUseForce;
    if (options.audio == "none") return {};
    // Where the page links its clips (as the report names it): an embedded
    // voice over the embed limit is linked, so any mode but none may write it.
    std::filesystem::path audioFolder(options.report.output);
    audioFolder.replace_extension();
    audioFolder += "-audio";
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(audioFolder, error)))
        return EscapeBytes(audioFolder.string()) + ": " + kExistsUseForce + " (the folder of the page's linked clips)";
    return {};
}

// Each clip's PCM is allocated on the loading thread and freed on a
// worker, and an embedded clip's data: URI is a fresh block of a few
// hundred kilobytes: with the allocator's defaults every one of them is
// mapped and unmapped on its own (each unmap interrupting every worker)
// and the heap is trimmed and grown again between clips. The report keeps
// what it frees for its next clip instead.
constexpr std::size_t kClipsMappedFrom = 32 << 20;
constexpr std::size_t kClipsTrimmedFrom = 256 << 20;

int RunReport(const ReportCommandOptions& options) {
    KeepFreedMemoryForReuse(kClipsMappedFrom, kClipsTrimmedFrom);
    ReportOptions report = options.report;
    report.audio = options.audio == "link" ? AudioMode::Link : options.audio == "none" ? AudioMode::None
                                                                                       : AudioMode::Embed;
    // Anything beyond a tebibyte is as good as no limit (and stays inside
    // the integer).
    report.embedLimitBytes = static_cast<std::uint64_t>(std::min(options.embedLimitMib, 1024.0 * 1024.0) * 1024 * 1024);
    if (const std::string fault = ExistingOutputFault(options); !fault.empty()) Fail(fault);
    const auto catalog = CatalogFor("report", report.directory);
    // A ReportError is told as any failure is, by the tool's one handler.
    const ReportCounts counts = WriteVoiceReport(report, AllRecords(*catalog));
    std::cout << "wrote " << EscapeBytes(report.output) << ": " << StatusCountsText(counts.status) << "\n"
              << counts.audio << "\n";
    return kExitOk;
}

}  // namespace

CommandRun SetUpReport(CLI::App& reportCommand) {
    auto options = std::make_shared<ReportCommandOptions>();
    CLI::App* command = &reportCommand;
    command->add_option("VOICE_DIR", options->report.directory, "directory holding audiocfg.dat")
        ->type_name("")
        ->required();
    command->add_option("-o,--output", options->report.output, "the HTML file to write")
        ->type_name("REPORT.html")
        ->required();
    command->add_option_function<std::string>(
        "--title", [options](const std::string& title) { options->report.title = title; },
        "the page's title (default: \"Voice report: VOICE_DIR\")");
    command->add_option("--audio", options->audio,
                        "embed (default: in the page, while all clips together are at most the embed limit), "
                        "link (WAV files in REPORT-audio/ beside the page) or none")
        ->check(CLI::IsMember({"embed", "link", "none"}));
    command->add_flag("--sources", options->report.embedSources,
                      "with embedded audio, embed each clip's recording too (where the build state names it), "
                      "so the page plays the two A/B; linked pages link the recordings");
    command->add_flag("--force", options->force,
                      "replace REPORT.html, and its folder of linked clips, if they exist");
    command->add_option("--embed-limit", options->embedLimitMib,
                        "MiB of 16 kHz PCM embedded at most; a larger voice is linked (default 64)")
        ->check(CLI::NonNegativeNumber);
    command->footer(
        "Every item is loaded whole through the library, as check loads it: the page shows its\n"
        "status in check's words, peak, RMS, loudness (EBU R128), silence at either end, a\n"
        "waveform, and in its detail view a spectrogram and a player. Flags: clipping, loudness\n"
        "more than 3 LU from the voice's median, silence over 500 ms at either end, clips under\n"
        "100 ms. The page opens from disk and makes no network request. An existing REPORT.html\n"
        "(or REPORT-audio/) is kept unless --force, so a rerun over an earlier report passes it;\n"
        "REPORT-audio/ is the report's own: never the voice or inside it, never a link, never a\n"
        "folder that no report made, and its files are never written through a link.\n"
        "Exit status 0 when the report is written, whatever it found; 1 when it cannot be.\n\n"
        "Example:\n  adlib report examples/voice -o voice.html");
    return [options] { return RunReport(*options); };
}

}  // namespace adlib_tool
