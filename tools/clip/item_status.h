// The one verdict on an item that check, build and report all give, and
// count alike: failed (the library refused its clip), warning (check warns
// of its file, it is shadowed, or its delivered audio raises a level flag),
// or ok.
#ifndef ADLIB_TOOLS_CLIP_ITEM_STATUS_H
#define ADLIB_TOOLS_CLIP_ITEM_STATUS_H

#include <cstddef>
#include <string>

namespace adlib_tool {

enum class ItemStatus { Ok, Warning, Failed };

// "ok", "warning", "failed": the words of check's JSON and the report's data.
const char* ItemStatusName(ItemStatus status);

struct StatusCounts {
    std::size_t ok = 0;
    std::size_t warning = 0;
    std::size_t failed = 0;

    void add(ItemStatus status);
    std::size_t items() const { return ok + warning + failed; }
};

// "32 items: 24 ok, 8 with warnings, 0 failed"
std::string StatusCountsText(const StatusCounts& counts);

}  // namespace adlib_tool

#endif
