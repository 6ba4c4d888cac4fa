/*
 * Finds changes to a voice's catalogue that a build would overwrite. EditsUndone compares three
 * item lists, as last recorded, as it stands and as about to be written, by counting equal items,
 * so duplicates are matched by number and not by position. CatalogEditsUndone reads the current
 * list from disk, takes the recorded one from the state and puts a heading above the lines that
 * come back.
 */
#include "voice/catalog_edits.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

using Counts = std::map<CatalogItem, long>;

Counts CountsOf(const std::vector<CatalogItem>& items) {
    Counts counts;
    for (const CatalogItem& item : items) ++counts[item];
    return counts;
}

// An item that is absent counts as 0, without being added to the map.
long CountIn(const Counts& counts, const CatalogItem& item) {
    const auto found = counts.find(item);
    return found == counts.end() ? 0 : found->second;
}

std::string ItemText(const CatalogItem& item) {
    return "id " + std::to_string(item.id) + ", name \"" + EscapeBytes(item.name) + "\", file " +
           EscapeBytes(item.fileName);
}

}  // namespace

std::vector<std::string> EditsUndone(const std::optional<std::vector<CatalogItem>>& recorded,
                                     const std::vector<CatalogItem>& current, const std::vector<CatalogItem>& next) {
    const std::vector<CatalogItem> none;
    const std::vector<CatalogItem>& before = recorded ? *recorded : none;
    const Counts was = CountsOf(before), is = CountsOf(current), will = CountsOf(next);
    std::vector<std::string> undone;
    // Added since: an item the catalogue holds more often than it did, and
    // more often than the build writes it.
    Counts reported;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const CatalogItem& item = current[i];
        const long added = CountIn(is, item) - CountIn(was, item);
        const long dropped = CountIn(is, item) - CountIn(will, item);
        // An item is reported as often as it was both added and would be dropped. With 1 recorded,
        // 3 present and 2 to be written, added is 2 and dropped is 1, so only the first of the
        // three positions gets a line; `reported` stops the others.
        if (added <= 0 || dropped <= 0 || reported[item] >= std::min(added, dropped)) continue;
        ++reported[item];
        undone.push_back("item " + std::to_string(i) + " (" + ItemText(item) + ")" +
                         (recorded ? " was added since; the manifest lacks it" : " is not in the manifest"));
    }
    if (recorded) {
        for (const auto& entry : was) {
            const long removed = entry.second - CountIn(is, entry.first);
            const long restored = CountIn(will, entry.first) - CountIn(is, entry.first);
            // With 2 recorded, none present and 1 to be written, removed is 2 and restored is 1,
            // which gives one line. If either number is zero or negative, the loop does not run.
            for (long n = 0; n < std::min(removed, restored); ++n)
                undone.push_back(ItemText(entry.first) + " was removed since; the manifest still has it");
        }
        // Order is looked at only when no item was reported and the recorded and current counts
        // agree. Recorded A, B, now B, A and next A, B gives the line; if next is B, A as well,
        // the change is carried over and nothing is said.
        if (undone.empty() && was == is && before != current && current != next)
            undone.push_back("the items were put in another order since; the build writes the manifest's order");
    }
    return undone;
}

Result<std::vector<std::string>> CatalogEditsUndone(const fs::path& voice, const BuildState& state,
                                                    const std::vector<AudioItemRecord>& next, bool discarding) {
    const fs::path file = voice / kCatalogFileName;
    std::error_code error;
    // Without a catalogue on disk there is nothing to write over, so no lines are returned even if
    // the state records one.
    if (!fs::exists(file, error)) return std::vector<std::string>();
    const Result<CatalogFileImage> image = ReadCatalogFile(file);
    if (!image.ok()) return image.failure();
    std::vector<std::string> lines =
        EditsUndone(state.catalog, CatalogItems(image.value().records), CatalogItems(next));
    if (lines.empty()) return lines;
    for (std::string& line : lines) line = "  " + line;
    const std::string what =
        state.catalog ? " was changed since the last build wrote it, and this build " +
                            std::string(discarding ? "undoes that (--discard-edits):" : "would undo that:")
                      : " was not written by a build of this voice (there is no record of it), and this build " +
                            std::string(discarding ? "drops (--discard-edits):" : "would drop:");
    // Inserted after the loop above, so that the heading is not indented like the items under it.
    lines.insert(lines.begin(), file.string() + what);
    return lines;
}

}  // namespace adlib_tool
