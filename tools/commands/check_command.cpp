// adlib check DIR [--format text|json] [--strict]
#include "commands/check_command.h"

#include <iostream>
#include <memory>

#include "base/messages.h"
#include "base/shown_text.h"
#include "base/terminal.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "clip/item_status.h"
#include "clip/json_stream.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "voice/findings_json.h"
#include "voice/findings_text.h"
#include "voice/recording_lookup.h"
#include "voice/voice_findings.h"

namespace adlib_tool {
namespace {

// A catalogue that holds fewer whole records than it states fails: most
// often it is a listing copied over audiocfg.dat, whose slips are shown too.
void PrintShortCatalog(const std::string& directory, const std::string& shortText) {
    // Written to standard output like the item lines, so a reader of the output meets this reason
    // first, ahead of the items and the closing counts.
    std::cout << "failed   " << shortText << "\n";
    // Only a file that CatalogFileAsText can give as text is parsed, and only the warnings of the
    // parse are used; its entries are ignored.
    if (const auto text = CatalogFileAsText(directory))
        for (const ListingError& warning : ParseListing(*text).warnings)
            std::cout << "listing  line " << warning.line << ": " << warning.message << "\n";
}

// One line for each of an item's reasons, as soon as it is loaded.
StatusCounts PrintText(const std::string& directory, const std::vector<AudioItemRecord>& records,
                       const KnownFindings& known, const ClipVisitor& seen, const RecordingLookup& recordings) {
    // Counts against all records, which also decides whether a bar shows at all.
    CheckProgress progress(records.size());
    // Order matters here: the visitor and the bar come before the early return, so they get ok
    // items too. The bar is on standard error and the lines on standard output, yet both may share
    // one terminal; end() blanks the bar first, or the item's text would start on top of it. The
    // bar comes back at the next multiple of 50.
    const auto printItem = [&progress, &seen](const ItemFindings& item, LoadedClip& clip) {
        if (seen) seen(item, clip);
        progress.at(item.index);
        if (item.status == ItemStatus::Ok) return;
        progress.end();
        std::cout << ItemLines(item);
    };
    const VoiceFindings voice =
        FindVoiceFindings(directory, records, printItem, ClipOpening::ThroughCatalog, known, recordings);
    // The last multiple of 50 may still stand on the terminal; without this the summary would be
    // printed over it.
    progress.end();
    std::cout << StatusCountsText(voice.counts) << "\n";
    return voice.counts;
}

// The same findings and each accepted clip's level flags, for scripts;
// each item is written as soon as it is loaded.
StatusCounts PrintJson(const std::string& directory, const std::vector<AudioItemRecord>& records,
                       const std::optional<std::string>& shortText, const RecordingLookup& recordings) {
    // Members are written in call order and not held back, so the summary has to follow the items:
    // its counts exist only once FindVoiceFindings has returned.
    JsonObjectStream json(std::cout);
    json.member("directory", EscapeBytes(directory));
    // "" for a whole catalogue; else why it fails though its items may not.
    json.member("catalogProblem", shortText.value_or(std::string()));
    json.beginArray("items");
    // The empty braces stand for the known findings: this path takes none over, and no clip
    // visitor is called.
    const VoiceFindings voice = FindVoiceFindings(
        directory, records, [&json](const ItemFindings& item, const LoadedClip&) { json.element(ItemJson(item)); },
        ClipOpening::ThroughCatalog, {}, recordings);
    json.endArray();
    json.member("summary", StatusCountsJson(voice.counts));
    json.close();
    return voice.counts;
}

}  // namespace

// Decided once for the object's life: 199 items never show a bar, 200 do when standard error is a
// terminal. Where it is false, at() and end() write nothing, so callers need no test of their own.
CheckProgress::CheckProgress(std::size_t total)
    : total_(total), shown_(total >= kCheckProgressFrom && IsTerminal(stderr)) {}

void CheckProgress::at(std::size_t done) {
    // Draws for 0, 50, 100 and so on; the carriage return puts each text over the one before.
    if (shown_ && (done % 50 == 0))
        WriteTerminalControl("\rchecking " + std::to_string(done) + "/" + std::to_string(total_));
}

void CheckProgress::end() {
    // Forty blanks cover the longest usual text: "checking 150/200" takes 16 columns. The second
    // return leaves the cursor at the start for what is printed next. Calling it again, or with no
    // bar drawn, does no harm.
    if (shown_) WriteTerminalControl("\r" + std::string(40, ' ') + "\r");
}

namespace {

int RunCheckWith(const CheckOptions& options, const KnownFindings& known, const ClipVisitor& seen,
                 const BuildState& state, const RecordingLookup& given) {
    Result<std::unique_ptr<adlib::CatalogLoad>> opened = OpenCatalog(options.directory);
    // The command that runs a check (add's closing one) goes on after
    // this; the reason is told.
    if (!opened.ok()) {
        std::cerr << Prefix("check") << opened.message() << "\n";
        return kExitFailed;
    }
    const std::unique_ptr<adlib::CatalogLoad> catalog = std::move(opened.value());
    const std::vector<AudioItemRecord> records = AllRecords(*catalog);
    const std::optional<std::string> shortText = ShortCatalog(options.directory, catalog->count());
    // An empty lookup counts as none given, and the state's own findings for these records are
    // used in its place.
    const RecordingLookup recordings = given ? given : RecordingsOfState(state, records);
    StatusCounts counts;
    // Only the text branch uses `known` and `seen`.
    if (options.format == "json") {
        counts = PrintJson(options.directory, records, shortText, recordings);
    } else {
        if (shortText) PrintShortCatalog(options.directory, *shortText);
        counts = PrintText(options.directory, records, known, seen, recordings);
    }
    // With 0 failed and 2 warnings this passes, and fails under `strict`. A short catalogue fails
    // even when every item in it is ok.
    const bool passed = counts.failed == 0 && !shortText && !(options.strict && counts.warning > 0);
    return passed ? kExitOk : kExitFailed;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
    // The loaded state is a temporary that lives until RunCheckWith returns, so the references to
    // it hold for the whole check.
    return RunCheckWith(options, {}, {}, LoadBuildState(options.directory), {});
}

int RunCheck(const CheckOptions& options, const KnownFindings& known, const ClipVisitor& seen,
             const BuildState& state, const RecordingLookup& recordings) {
    return RunCheckWith(options, known, seen, state, recordings);
}

// The parser writes into the options after this function has returned, so they live in a shared
// pointer; the returned closure holds it and reads them when the command runs.
CommandRun SetUpCheck(CLI::App& command) {
    auto check = std::make_shared<CheckOptions>();
    CLI::App* checkCommand = &command;
    checkCommand->add_option("DIR", check->directory, "directory holding audiocfg.dat")->type_name("")->required();
    // RunCheckWith treats whatever is not "json" as text, so a misspelt format has to be stopped
    // here.
    checkCommand->add_option("--format", check->format, "text (default) or json (every item, its findings and its level flags)")
        ->check(CLI::IsMember({"text", "json"}));
    AddStrictFlag(*checkCommand, check->strict);
    checkCommand->footer(
        "Each item is ok, has warnings, or failed (the library refused its clip). Warnings: a\n"
        "data size beyond the file, a pad byte the library does not skip, a shadowed id or name\n"
        "(one that an earlier item has, up to letter case), and the level flags of the audio the\n"
        "library delivers (clipping, silence over 500 ms at either end, under 100 ms long, an\n"
        "RMS under -45 dBFS), and what the build found about the item's recording (kept in\n"
        "VOICE/.adlib/build-state: clipping in the source, a gain above +20 dB, a quiet channel,\n"
        "a trim that found no sound, a silent take, a noise floor under 30 dB below the speech).\n"
        "Every reason gets a line, then \"N items: K ok, W with warnings,\n"
        "F failed\". Exit status 1 when any item failed (with --strict: or has a warning), or when\n"
        "audiocfg.dat holds fewer whole records than it states (a listing copied over it, say).\n"
        "--format json gives every item with its status, findings and level flags, and the same\n"
        "counts; names as list shows them.\n\n"
        "Example:\n  adlib check examples/voice");
    return [check] { return RunCheck(*check); };
}

}  // namespace adlib_tool
