// adlib info [--catalog DIR] REF...
#include <iostream>
#include <memory>

#include "base/messages.h"
#include "base/number_text.h"
#include "base/terminal.h"
#include "base/wave_formats.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "clip/clip_levels.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"
#include "clip/loaded_clip.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"

namespace adlib_tool {
namespace {

// Prints format, length, levels and warnings for each clip reference on the command line. RunInfo
// loads the optional catalogue once, then resolves and loads the references one after another; a
// clip that loads goes to PrintClip on standard output, a refused one is explained on standard
// error. A refusal does not stop the loop, but it decides the exit status.
struct InfoOptions {
    std::optional<std::string> catalog;
    std::vector<std::string> references;
};

constexpr std::size_t kSketchWidth = 64;

// Expects a clip that has loaded successfully, as all figures come from its samples and header
// data.
void PrintClip(const std::string& reference, const ClipTarget& target, const LoadedClip& clip) {
    const Levels levels = MeasureLevels(clip.samples());
    // The reference, then the file it opens where that is another name.
    std::cout << EscapeBytes(reference);
    // A reference such as #7 is followed by the path it led to; a path typed exactly as it is
    // opened is printed once.
    if (target.hostPath.string() != reference) std::cout << ": " << EscapeBytes(target.hostPath.string());
    std::cout << "\n"
              << "  format      " << AcceptedFormatName(clip.formatTag()) << "\n"
              << "  pcmLength   " << clip.pcmLength() << " bytes\n"
              << "  duration    " << FixedDecimals(static_cast<double>(clip.pcmLength()) / adlib::kDeliveredBytesPerSecond, 3) << " s at 16 kHz\n"
              << "  peak        " << DecibelText(levels.peakDbfs) << "\n"
              << "  rms         " << DecibelText(levels.rmsDbfs) << "\n"
              << "  silence     " << FixedDecimals(levels.leadingSilenceMs, 0) << " ms leading, "
              << FixedDecimals(levels.trailingSilenceMs, 0) << " ms trailing\n"
              << "  noise floor " << NoiseFloorText(MeasureNoiseFloor(clip.samples())) << "\n";
    // The sketch is for the eye only, so piped output has the same lines without it.
    if (IsTerminal(stdout)) std::cout << "  level       |" << LevelSketch(clip.samples(), kSketchWidth) << "|\n";
    for (const std::string& warning : ClipWarnings(target.hostPath)) std::cout << "  warning     " << warning << "\n";
}

// Every clip is shown or its refusal told; the exit status is 1 when any
// was refused.
int RunInfo(const InfoOptions& options) {
    // Held for the whole loop, so one load serves all references. After this only its presence is
    // read, to word the refusals.
    const std::unique_ptr<adlib::CatalogLoad> catalog = OptionalCatalogFor("info", options.catalog);
    const std::string directory = StoredDirectory(options.catalog);
    int status = kExitOk;
    for (const std::string& reference : options.references) {
        const ClipTarget target = ResolveClip(reference, directory);
        // A new object for every reference, so nothing of the previous clip carries over into the
        // next.
        LoadedClip clip;
        const adlib::Result result = clip.loadReference(reference, target.hostPath);
        if (result == adlib::Result::ok) {
            PrintClip(reference, target, clip);
            continue;
        }
        // Nothing sets this back to ok: with one refused clip followed by two good ones the status
        // is still 1.
        status = kExitFailed;
        std::cerr << Prefix("info");
        if (result == adlib::Result::nameUnresolved) {
            std::cerr << EscapeBytes(reference) << ": " << adlib::ResultName(result) << ": "
                      << UnresolvedReason(reference, catalog != nullptr) << "\n";
        } else {
            std::cerr << ReferenceAndFile(reference, target.hostPath) << ": "
                      << RefusalText(result, target.hostPath, target.completedPath)
                      << CatalogHint(reference, target.hostPath, catalog != nullptr) << "\n";
            // Warnings about a refused file may help explain the refusal, so they follow it on
            // standard error. An unresolved name has none, as this branch is the one with a file
            // to examine.
            for (const std::string& warning : ClipWarnings(target.hostPath))
                std::cerr << Prefix("info") << EscapeBytes(reference) << ": warning: " << warning << "\n";
        }
    }
    return status;
}

}  // namespace

// The vector takes one or more references, and required() makes CLI11 refuse an empty list before
// RunInfo is called. The shared options live on in the returned function.
CommandRun SetUpInfo(CLI::App& command) {
    auto info = std::make_shared<InfoOptions>();
    CLI::App* infoCommand = &command;
    AddCatalogOption(*infoCommand, info->catalog);
    infoCommand->add_option("REF", info->references, kReferenceHelp)->type_name("")->required();
    infoCommand->footer(std::string("Silence is every sample below -50 dBFS. The noise floor is the RMS of the quietest\n"
                                    "twentieth of the clip's 20 ms frames, the speech that of the loudest tenth. On a\n"
                                    "terminal a level sketch is shown.\n\n"
                                    "Example:\n  adlib info --catalog examples/voice @hello '#7'\n\n") +
                        kQuoteHint);
    return [info] { return RunInfo(*info); };
}

}  // namespace adlib_tool
