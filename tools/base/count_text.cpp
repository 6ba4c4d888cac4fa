/*
 * Puts a count before its noun; zero takes the plural.
 */
#include "base/count_text.h"

namespace adlib_tool {

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace adlib_tool
