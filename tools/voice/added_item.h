// Who the item of an `add` is. A new item needs its id and its name; an
// item that replaces another (--replace) may be named by either alone: the
// other comes from the item it replaces, and so does its clip's file name
// (also when both name that item), unless --file gives another.
#ifndef ADLIB_TOOLS_VOICE_ADDED_ITEM_H
#define ADLIB_TOOLS_VOICE_ADDED_ITEM_H

#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"

namespace adlib_tool {

struct AddedItemNames {
    std::string id;        // as typed, or the replaced item's
    std::string name;      // unescaped
    std::string fileName;  // unescaped
};

// `id`, `name` and `fileName` as the command line gives them (names with
// \xNN escapes), against the catalogue's `records`; fails saying why the
// item cannot be named so.
Result<AddedItemNames> NameAddedItem(const std::vector<AudioItemRecord>& records, bool replace,
                             const std::optional<std::string>& id, const std::optional<std::string>& name,
                             const std::optional<std::string>& fileName);

}  // namespace adlib_tool

#endif
