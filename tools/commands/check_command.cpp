// adlib check DIR [--format text|json]
#include <iostream>
#include <memory>

#include "catalog/catalog_listing.h"
#include "catalog/catalog_session.h"
#include "catalog/text_escape.h"
#include "clip/clip_flags.h"
#include "clip/findings_json.h"
#include "clip/voice_findings.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "terminal.h"

namespace adlib_tool {
namespace {

// Below this many items a check is over before progress would help.
constexpr std::size_t kProgressFrom = 200;

class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(total >= kProgressFrom && IsTerminal(stderr)) {}
    void at(std::size_t done) {
        if (shown_ && (done % 50 == 0)) std::cerr << "\rchecking " << done << "/" << total_ << std::flush;
    }
    void end() {
        if (shown_) std::cerr << "\r" << std::string(40, ' ') << "\r" << std::flush;
    }

private:
    std::size_t total_;
    bool shown_;
};

// A catalogue that holds fewer whole records than it states fails: most
// often it is a listing copied over audiocfg.dat, whose slips are shown too.
void PrintShortCatalog(const std::string& directory, const std::string& shortText) {
    std::cout << "failed   " << shortText << "\n";
    if (const auto text = CatalogFileAsText(directory))
        for (const ListingError& warning : ParseListing(*text).warnings)
            std::cout << "listing  line " << warning.line << ": " << warning.message << "\n";
}

// Each item's failure and warnings as soon as it is loaded, the shadowed
// items after the last one.
std::size_t PrintText(const std::string& directory, const std::vector<AudioItemRecord>& records) {
    Progress progress(records.size());
    const auto printItem = [&progress](const ItemFindings& item, const LoadedClip&) {
        progress.at(item.index);
        for (const Finding& finding : item.findings) {
            progress.end();
            std::cout << (finding.kind == FindingKind::Refused ? "failed   " : "warning  ")
                      << ItemText(item.index, item.record) << ": " << finding.text << "\n";
        }
    };
    const VoiceFindings voice = FindVoiceFindings(directory, records, printItem);
    progress.end();
    for (const ItemFindings& item : voice.items)
        for (const Finding& finding : item.findings)
            if (finding.kind == FindingKind::Shadowed)
                std::cout << "shadowed " << ItemText(item.index, item.record) << ": " << finding.text << "\n";
    const std::size_t count = voice.items.size();
    std::cout << count << " items: " << count - voice.failed << " ok, " << voice.failed << " failed";
    if (voice.warnings) std::cout << "; " << voice.warnings << (voice.warnings == 1 ? " warning" : " warnings");
    std::cout << "\n";
    return voice.failed;
}

// The same findings and each accepted clip's level flags, for scripts.
std::size_t PrintJson(const std::string& directory, const std::vector<AudioItemRecord>& records,
                      const std::string& shortText) {
    std::vector<std::vector<LevelFlag>> flags(records.size());
    const VoiceFindings voice =
        FindVoiceFindings(directory, records, [&flags](const ItemFindings& item, const LoadedClip& clip) {
            if (!item.failed()) flags[item.index] = LevelFlags(MeasureClip(clip.samples()));
        });
    Json items = Json::array();
    std::size_t flagged = 0;
    for (const ItemFindings& item : voice.items) {
        items.push_back(ItemJson(item, flags[item.index]));
        if (!flags[item.index].empty()) ++flagged;
    }
    Json json;
    json["directory"] = EscapeBytes(directory);
    // "" for a whole catalogue; else why it fails though its items may not.
    json["catalogProblem"] = shortText;
    json["items"] = std::move(items);
    json["summary"] = {{"items", voice.items.size()},
                       {"ok", voice.items.size() - voice.failed},
                       {"failed", voice.failed},
                       {"warnings", voice.warnings},
                       {"flagged", flagged}};
    std::cout << json.dump(2) << "\n";
    return voice.failed;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
    const auto catalog = LoadCatalog("check", options.directory, false);
    if (!catalog) return kExitFailed;
    const std::vector<AudioItemRecord> records = AllRecords(*catalog);
    const std::string shortText = ShortCatalogText(options.directory, catalog->count());
    std::size_t failed = 0;
    if (options.format == "json") {
        failed = PrintJson(options.directory, records, shortText);
    } else {
        if (!shortText.empty()) PrintShortCatalog(options.directory, shortText);
        failed = PrintText(options.directory, records);
    }
    return failed == 0 && shortText.empty() ? kExitOk : kExitFailed;
}

void AddCheckCommand(CLI::App& app, int& status) {
    auto check = std::make_shared<CheckOptions>();
    CLI::App* checkCommand =
        app.add_subcommand("check", "load every item of the catalogue of DIR whole and report each failure");
    checkCommand->add_option("DIR", check->directory, "directory holding audiocfg.dat")->type_name("")->required();
    checkCommand->add_option("--format", check->format, "text (default) or json (every item, its findings and its level flags)")
        ->check(CLI::IsMember({"text", "json"}));
    checkCommand->footer(
        "Reports failed items, warnings (a data size beyond the file, a pad byte the library\n"
        "does not skip) and shadowed items (an id or a name, up to letter case, that an earlier\n"
        "item has), then \"N items: K ok, F failed\". Exit status 1 when any item failed, or when\n"
        "audiocfg.dat holds fewer whole records than it states (a listing copied over it, say).\n"
        "--format json gives every item with its status, findings and level flags (clipping,\n"
        "silence over 500 ms at either end, under 100 ms long); names as list shows them.\n\n"
        "Example:\n  adlib check examples/voice");
    checkCommand->callback([=, &status] { status = RunCheck(*check); });
}

}  // namespace adlib_tool
