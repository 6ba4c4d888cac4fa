/*
 * Finds catalogue items hidden behind earlier ones in a single walk over the records, with one map
 * from id and one from folded name to the index that used it first.
 */
#include "catalog/shadowing.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "adlib.hpp"
#include "rules/name_rules.h"

namespace adlib_tool {

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(adlib::FoldAsciiCase(static_cast<unsigned char>(c)));
    return folded;
}

std::vector<Shadowing> FindShadowed(const std::vector<AudioItemRecord>& records) {
    std::vector<Shadowing> found;
    std::unordered_map<unsigned, std::size_t> firstById;
    std::unordered_map<std::string, std::size_t> firstByName;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // emplace keeps an existing entry, so with one id at 0, 3 and 5, both later items report
        // 0.
        const auto byId = firstById.emplace(records[i].id, i);
        if (!byId.second) found.push_back({i, byId.first->second, false});
        const auto byName = firstByName.emplace(FoldName(adlib::FieldText(records[i].name)), i);
        if (!byName.second) found.push_back({i, byName.first->second, true});
    }
    return found;
}

}  // namespace adlib_tool
