/*
 * Builds a message's opening: "build" gives "adlib build: ", trailing space included.
 */
#include "base/messages.h"

namespace adlib_tool {

std::string Prefix(const char* command) { return std::string("adlib ") + command + ": "; }

}  // namespace adlib_tool
