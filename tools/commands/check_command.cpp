// adlib check DIR
#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "catalog/catalog_listing.h"
#include "catalog/catalog_session.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "catalog/shadowing.h"
#include "terminal.h"
#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

// Below this many items a check is over before progress would help.
constexpr std::size_t kProgressFrom = 200;
// Fewer items than this per thread are not worth starting one for.
constexpr std::size_t kItemsPerThread = 16;

std::string ItemText(std::size_t index, const AudioItemRecord& record) {
    return "item " + std::to_string(index) + " (id " + std::to_string(record.id) + ", name \"" +
           EscapeBytes(adlib::FieldText(record.name)) + "\", file " + EscapeBytes(adlib::FieldText(record.fileName)) +
           ")";
}

class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(total >= kProgressFrom && IsTerminal(stderr)) {}
    void at(std::size_t done) {
        if (shown_ && done >= lastShown_ + 50) {
            std::cerr << "\rchecking " << done << "/" << total_ << std::flush;
            lastShown_ = done;
        }
    }
    void end() {
        if (shown_) std::cerr << "\r" << std::string(40, ' ') << "\r" << std::flush;
    }

private:
    std::size_t total_;
    bool shown_;
    std::size_t lastShown_ = 0;
};

// What loading one item found: its "failed" and "warning" lines.
struct ItemVerdict {
    bool failed = false;
    std::size_t warnings = 0;
    std::vector<std::string> lines;
};

ItemVerdict CheckItem(const std::string& directory, std::size_t index, const AudioItemRecord& record) {
    ItemVerdict verdict;
    const std::string fileName(adlib::FieldText(record.fileName));
    const std::string completedPath = CompletePath(directory, fileName);
    const std::filesystem::path hostPath = HostPath(completedPath);
    adlib::Clip clip;
    const adlib::Result result = clip.loadFile(fileName.c_str(), true);
    if (result != adlib::Result::ok) {
        verdict.lines.push_back("failed   " + ItemText(index, record) + ": " +
                                RefusalText(result, hostPath, completedPath));
        verdict.failed = true;
    }
    // A refused clip can carry a warning too: a pad byte is often why.
    for (const std::string& warning : ClipWarnings(hostPath)) {
        verdict.lines.push_back("warning  " + ItemText(index, record) + ": " + warning);
        ++verdict.warnings;
    }
    return verdict;
}

// Items are loaded on several threads (the library's clip loads may run at
// once; a big voice is mostly file reading), and reported in their order.
std::vector<ItemVerdict> CheckItems(const std::string& directory, const std::vector<AudioItemRecord>& records) {
    std::vector<ItemVerdict> verdicts(records.size());
    Progress progress(records.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    const auto work = [&](bool showsProgress) {
        for (std::size_t i = next++; i < records.size(); i = next++) {
            verdicts[i] = CheckItem(directory, i, records[i]);
            const std::size_t finished = ++done;
            if (showsProgress) progress.at(finished);
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(cores, records.size() / kItemsPerThread + 1) - 1;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work, false);
    work(true);
    for (std::thread& thread : threads) thread.join();
    progress.end();
    return verdicts;
}

// A catalogue that holds fewer whole records than it states fails: most
// often it is a listing copied over audiocfg.dat, whose slips are shown too.
bool ReportShortCatalog(const std::string& directory, std::int32_t loadedCount) {
    const std::string shortText = ShortCatalogText(directory, loadedCount);
    if (shortText.empty()) return false;
    std::cout << "failed   " << shortText << "\n";
    if (const auto text = CatalogFileAsText(directory))
        for (const ListingError& warning : ParseListing(*text).warnings)
            std::cout << "listing  line " << warning.line << ": " << warning.message << "\n";
    return true;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
    const auto catalog = LoadCatalog("check", options.directory, false);
    if (!catalog) return kExitFailed;
    const bool catalogShort = ReportShortCatalog(options.directory, catalog->count());
    const std::vector<AudioItemRecord> records = AllRecords(*catalog);
    const std::string directory = StoredDirectory(options.directory);

    std::size_t failed = 0;
    std::size_t warnings = 0;
    for (const ItemVerdict& verdict : CheckItems(directory, records)) {
        for (const std::string& line : verdict.lines) std::cout << line << "\n";
        failed += verdict.failed ? 1 : 0;
        warnings += verdict.warnings;
    }
    for (const Shadowing& shadowing : FindShadowed(records)) {
        const AudioItemRecord& first = records[shadowing.shadowedBy];
        const std::string reference = shadowing.byName ? "@" + EscapeBytes(adlib::FieldText(first.name))
                                                       : "#" + std::to_string(first.id);
        std::cout << "shadowed " << ItemText(shadowing.index, records[shadowing.index]) << ": its "
                  << (shadowing.byName ? "name" : "id") << " is item " << shadowing.shadowedBy << "'s too, so "
                  << reference << " reaches only item " << shadowing.shadowedBy << "\n";
        ++warnings;
    }
    std::cout << records.size() << " items: " << records.size() - failed << " ok, " << failed << " failed";
    if (warnings) std::cout << "; " << warnings << (warnings == 1 ? " warning" : " warnings");
    std::cout << "\n";
    return failed == 0 && !catalogShort ? kExitOk : kExitFailed;
}

void AddCheckCommand(CLI::App& app, int& status) {
    auto check = std::make_shared<CheckOptions>();
    CLI::App* checkCommand =
        app.add_subcommand("check", "load every item of the catalogue of DIR whole and report each failure");
    checkCommand->add_option("DIR", check->directory, "directory holding audiocfg.dat")->type_name("")->required();
    checkCommand->footer(
        "Reports failed items, warnings (a data size beyond the file, a pad byte the library\n"
        "does not skip) and shadowed items (an id or a name, up to letter case, that an earlier\n"
        "item has), then \"N items: K ok, F failed\". Exit status 1 when any item failed, or when\n"
        "audiocfg.dat holds fewer whole records than it states (a listing copied over it, say).\n\n"
        "Example:\n  adlib check examples/voice");
    checkCommand->callback([=, &status] { status = RunCheck(*check); });
}

}  // namespace adlib_tool
