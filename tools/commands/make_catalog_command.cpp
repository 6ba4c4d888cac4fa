// adlib make-catalog LISTING -o FILE|DIR [--force] [--check DIR]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "base/count_text.h"
#include "base/input_file.h"
#include "base/messages.h"
#include "base/replacing_file.h"
#include "catalog/catalog_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_loading.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/loaded_clip.h"
#include "clip/output_file.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "voice/build_state.h"
#include "voice/findings_text.h"
#include "voice/recording_lookup.h"
#include "voice/voice_findings.h"

namespace adlib_tool {
namespace {

struct MakeCatalogOptions {
    std::string listing;
    std::string output;
    std::optional<std::string> checkDirectory;  // open every clip against it
    bool force = false;                         // replace an existing file
};

// Names that work but surprise: @name folds the case of ASCII letters only.
void WarnOfNames(const MakeCatalogOptions& options, const Listing& listing) {
    for (const ListedItem& item : listing.items) {
        const std::string name(adlib::FieldText(item.record.name));
        const auto warn = [&](const std::string& message) {
            std::cerr << Prefix("make-catalog") << options.listing << ":" << item.line << ": warning: " << message
                      << "\n";
        };
        if (name.empty()) {
            warn("the name is empty; only \"@\" alone reaches it");
            continue;
        }
        const bool outsideAscii =
            std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (outsideAscii)
            warn("the name \"" + EscapeBytes(name) +
                 "\" holds bytes outside ASCII; @name ignores the case of ASCII letters only, so it must "
                 "give those bytes exactly as written here");
    }
}

// Every clip opened whole through the library at the path the engine opens
// it at, and judged as `check` judges it; the catalogue is written either
// way. No catalogue is loaded here, so the library opens the completed
// path as it stands. What DIR's build state found about a clip's recording
// counts as check counts it, for the clips the state still vouches for;
// DIR with no state adds nothing.
std::size_t CheckClips(const std::vector<AudioItemRecord>& records, const std::string& directory) {
    const BuildState state = LoadBuildState(directory);
    const VoiceFindings voice = FindVoiceFindings(
        directory, records, [](const ItemFindings& item, const LoadedClip&) { std::cout << ItemLines(item); },
        ClipOpening::CompletedPath, {}, RecordingsOfState(state, records));
    std::cout << StatusCountsText(voice.counts) << "\n";
    return voice.counts.failed;
}

// "-o -": the catalogue's bytes alone on standard output, as decode writes
// a clip there.
int WriteToStandardOutput(const std::vector<AudioItemRecord>& records) {
    const std::string bytes = CatalogFileBytes(records);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        Fail("standard output: cannot write" + (errno ? ": " + std::string(std::strerror(errno)) : ""));
    return kExitOk;
}

int RunMakeCatalog(const MakeCatalogOptions& options) {
    if (options.output == "-") {
        RefuseBinaryToTerminal("-o");
        if (options.checkDirectory)
            FailUsage("-o - with --check: the check's report would mix with the catalogue on standard output; "
                      "write the catalogue to a file");
    }
    const Result<std::string> text = options.listing == "-"
                                         ? ReadInputStream(stdin, kTextInputLimit, "listing")
                                         : ReadInputFile(options.listing, kTextInputLimit, "listing");
    if (!text.ok()) Fail(options.listing + ": cannot read the listing: " + text.message());

    const Listing listing = ParseListing(text.value());
    const std::vector<AudioItemRecord> records = ListedRecords(listing);
    for (const ListingError& error : listing.errors)
        std::cerr << Prefix("make-catalog") << options.listing << ":" << error.line << ": " << error.message << "\n";
    if (!listing.errors.empty())
        Fail(Counted(listing.errors.size(), "error", "errors") + "; " + options.output + " not written");
    // Shadowed items are legal in the file, but one of them is never found.
    for (const Shadowing& shadowing : FindShadowed(records))
        std::cerr << Prefix("make-catalog") << options.listing << ":" << listing.items[shadowing.index].line
                  << ": warning: " << (shadowing.byName ? "name" : "id") << " already on line "
                  << listing.items[shadowing.shadowedBy].line << "; lookups find only that item\n";

    for (const ListingError& warning : listing.warnings)
        std::cerr << Prefix("make-catalog") << options.listing << ":" << warning.line << ": warning: " << warning.message
                  << "\n";
    WarnOfNames(options, listing);

    if (options.output == "-") return WriteToStandardOutput(records);
    // -o DIR writes the catalogue that DIR's voice is read from.
    std::filesystem::path output = options.output;
    std::error_code notADirectory;
    if (std::filesystem::is_directory(output, notADirectory)) output /= "audiocfg.dat";
    if (const Done creatable = CheckOutputFile(output); !creatable.ok())
        Fail(output.string() + ": cannot write: " + creatable.message());
    // Never over the listing it reads, the voice's other own files, or a
    // clip that the new or the old catalogue names.
    const std::filesystem::path folder = output.parent_path().empty() ? "." : output.parent_path();
    std::vector<GuardedFile> guarded;
    if (options.listing != "-") guarded.push_back({options.listing, "the listing"});
    AddClipsOf(records, folder.string(), guarded);
    if (options.checkDirectory) AddClipsOf(records, *options.checkDirectory, guarded);
    OutputRule catalogueMayBeReplaced;
    catalogueMayBeReplaced.withCatalogue = false;
    if (const Done allowed = CheckVoiceOutput(output, guarded, catalogueMayBeReplaced); !allowed.ok())
        Fail(EscapeBytes(output.string()) + ": " + allowed.message() +
             "; make-catalog never writes over its listing or a voice's other files");
    // A FIFO or a device gets the bytes as a stream; an existing file,
    // even a catalogue (it may be the only copy of a voice's items), is
    // replaced only with --force.
    ReplaceOptions streams;
    streams.streamIntoDevices = true;
    streams.keepExisting = !options.force;
    if (const Done written = ReplaceFileWith(output, CatalogFileBytes(records), streams); !written.ok())
        Fail(EscapeBytes(written.message()));
    std::cout << "wrote " << output.string() << ": " << Counted(records.size(), "item", "items") << "\n";
    if (options.checkDirectory && CheckClips(records, *options.checkDirectory) > 0) return kExitFailed;
    return kExitOk;
}

}  // namespace

CommandRun SetUpMakeCatalog(CLI::App& command) {
    auto make = std::make_shared<MakeCatalogOptions>();
    CLI::App* makeCommand = &command;
    makeCommand->add_option("LISTING", make->listing, "id<TAB>name<TAB>fileName per line; - for standard input")
        ->type_name("")->required();
    makeCommand->add_option("-o,--output", make->output, "the catalogue file to write; a directory gets DIR/audiocfg.dat; - for standard output")
        ->type_name("FILE")
        ->required();
    makeCommand->add_flag("--force", make->force, "replace the catalogue file if it exists");
    makeCommand->add_option_function<std::string>(
        "--check", [make](const std::string& directory) { make->checkDirectory = directory; },
        "then open every clip whole, completed against DIR as the engine does, and report as check does")
        ->type_name("DIR");
    makeCommand->footer(
        "Blank lines and lines starting with # are skipped. Ids are 0 to 65535, names at most\n"
        "31 bytes, file names 1 to 255 bytes, at most 65535 items; \\xNN stands for one byte\n"
        "(not \\x00), raw control bytes are refused. On any error nothing is written; the file is\n"
        "written beside FILE and renamed into place. An existing FILE (or DIR/audiocfg.dat) is\n"
        "kept unless --force; a FIFO or device is written into as a stream. Warns (the exit\n"
        "status stays 0) of an empty name, of a name with bytes outside ASCII, and of an item\n"
        "line behind '#'. With --check, what DIR's build state found about a clip's recording\n"
        "counts as in check, and the exit status is 1 when a clip fails.\n\n"
        "Example:\n  adlib make-catalog examples/voice/audiocfg.tsv -o examples/voice --force --check examples/voice");
    return [make] { return RunMakeCatalog(*make); };
}

}  // namespace adlib_tool
