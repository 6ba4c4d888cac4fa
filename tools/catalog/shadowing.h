// Catalogue items that a lookup can never reach: the library returns the
// first record with an id, or with a name up to ASCII letter case.
#ifndef ADLIB_TOOLS_CATALOG_SHADOWING_H
#define ADLIB_TOOLS_CATALOG_SHADOWING_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "adlib.h"

namespace adlib_tool {

struct Shadowing {
    std::size_t index;       // the unreachable item
    std::size_t shadowedBy;  // the earlier item that a lookup finds instead
    bool byName;             // false: by id
};

// A name as the library compares it: only the 26 ASCII capitals folded.
std::string FoldName(std::string_view name);

// In record order; an item shadowed both ways appears twice.
std::vector<Shadowing> FindShadowed(const std::vector<AudioItemRecord>& records);

}  // namespace adlib_tool

#endif
