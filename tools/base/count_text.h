// Counts in words: "1 item", "2 items", "0 items". A count the tool
// prints with a noun goes through here, so that none says "1 items".
#ifndef ADLIB_TOOLS_BASE_COUNT_TEXT_H
#define ADLIB_TOOLS_BASE_COUNT_TEXT_H

#include <cstddef>
#include <string>

namespace adlib_tool {

// `count` and the noun: `one` for exactly one, `many` otherwise.
std::string Counted(std::size_t count, const char* one, const char* many);

}  // namespace adlib_tool

#endif
