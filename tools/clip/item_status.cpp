/*
 * Names an item's verdict, tallies verdicts into three counters and prints them as one line whose
 * total is the counters' sum.
 */
#include "clip/item_status.h"

#include "base/count_text.h"

namespace adlib_tool {

const char* ItemStatusName(ItemStatus status) {
    switch (status) {
        case ItemStatus::Ok: return "ok";
        case ItemStatus::Warning: return "warning";
        case ItemStatus::Failed: return "failed";
    }
    // Reached only by a value that is no enumerator; StatusCounts::add counts such a value
    // nowhere.
    return "failed";
}

void StatusCounts::add(ItemStatus status) {
    switch (status) {
        case ItemStatus::Ok: ++ok; break;
        case ItemStatus::Warning: ++warning; break;
        case ItemStatus::Failed: ++failed; break;
    }
}

std::string StatusCountsText(const StatusCounts& counts) {
    return Counted(counts.items(), "item", "items") + ": " + std::to_string(counts.ok) + " ok, " +
           std::to_string(counts.warning) + " with warnings, " + std::to_string(counts.failed) + " failed";
}

}  // namespace adlib_tool
