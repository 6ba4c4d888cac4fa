// adlib list DIR [--format table|tsv|json]
#include <algorithm>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "catalog/catalog_listing.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"

namespace adlib_tool {
namespace {

// Lists the items of a voice's catalogue as a table, tab-separated text or JSON. RunList loads the
// catalogue, takes its records in order and hands them to one printer according to the format.
// Table and JSON escape the stored text themselves, while the tsv lines come from the shared
// listing code. The exit status depends on whether standard output accepted everything.
struct ListOptions {
    std::string directory;
    std::string format = "table";
};

// All four fields are text ready to print, so column widths can be measured directly from their
// sizes.
struct ShownItem {
    std::string index, id, name, fileName;
};

std::vector<ShownItem> ShownItems(const std::vector<AudioItemRecord>& records) {
    std::vector<ShownItem> items;
    // The index is the item's position in the catalogue, counted from 0; it is not stored in the
    // record.
    for (std::size_t i = 0; i < records.size(); ++i)
        items.push_back({std::to_string(i), std::to_string(records[i].id),
                         EscapeBytes(adlib::FieldText(records[i].name)),
                         EscapeBytes(adlib::FieldText(records[i].fileName))});
    return items;
}

void PrintTable(const std::vector<ShownItem>& items) {
    // The headings serve twice, as the first row and as the minimum widths. fileName needs no
    // width because nothing follows it.
    ShownItem widths{"index", "id", "name", "fileName"};
    std::size_t w[3] = {widths.index.size(), widths.id.size(), widths.name.size()};
    for (const ShownItem& item : items) {
        w[0] = std::max(w[0], item.index.size());
        w[1] = std::max(w[1], item.id.size());
        w[2] = std::max(w[2], item.name.size());
    }
    // Each width is at least the size of every cell in its column, so the unsigned subtractions
    // cannot wrap. With ids up to 65535 the width is 5, and id 7 is followed by 5 - 1 + 2 = 6
    // spaces.
    const auto row = [&](const ShownItem& item) {
        std::cout << item.index << std::string(w[0] - item.index.size() + 2, ' ') << item.id
                  << std::string(w[1] - item.id.size() + 2, ' ') << item.name
                  << std::string(w[2] - item.name.size() + 2, ' ') << item.fileName << "\n";
    };
    row(widths);
    for (const ShownItem& item : items) row(item);
}

// The shown text is ASCII (see text_escape.h), so the JSON is valid UTF-8
// whatever bytes the catalogue holds, and reads back to them by the same
// rule as the tsv listing.
void PrintJson(const std::vector<AudioItemRecord>& records) {
    // The ordered type keeps the keys as inserted, where the plain one would sort them. Starting
    // from an explicit array makes an empty catalogue print [] and not null.
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < records.size(); ++i)
        json.push_back({{"index", i},
                        {"id", records[i].id},
                        {"name", EscapeBytes(adlib::FieldText(records[i].name))},
                        {"fileName", EscapeBytes(adlib::FieldText(records[i].fileName))}});
    std::cout << json.dump(2) << "\n";
}

int RunList(const ListOptions& options) {
    const auto catalog = CatalogFor("list", options.directory);
    const std::vector<AudioItemRecord> records = AllRecords(*catalog);
    if (options.format == "tsv") {
        std::cout << kListingHeader;
        for (const AudioItemRecord& record : records) std::cout << ListingLine(record);
    } else if (options.format == "json") {
        PrintJson(records);
    } else {
        // Only "table" can arrive here, since the option's check admits just the three names.
        PrintTable(ShownItems(records));
    }
    // Buffered output may fail only when it is flushed, for instance on a full disk, so the stream
    // is tested after the flush.
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailed;
}

}  // namespace

// The returned function shares ownership of the options CLI11 fills in; without --format they keep
// the "table" set in the struct.
CommandRun SetUpList(CLI::App& command) {
    auto list = std::make_shared<ListOptions>();
    CLI::App* listCommand = &command;
    listCommand->add_option("DIR", list->directory, "directory holding audiocfg.dat")->type_name("")->required();
    listCommand->add_option("--format", list->format, "table (default), tsv (the input of make-catalog) or json")
        ->check(CLI::IsMember({"table", "tsv", "json"}));
    listCommand->footer(
        "Bytes outside printable ASCII are shown as \\xNN; a backslash followed by x and\n"
        "two hex digits is shown as \\x5C. JSON strings carry the same shown text.\n\n"
        "Example:\n  adlib list examples/voice --format tsv > voice.tsv");
    return [list] { return RunList(*list); };
}

}  // namespace adlib_tool
