// How the tool words its messages on standard error: every one starts with
// the program and the subcommand, "adlib COMMAND: ", so a message in a
// script's log says which step wrote it.
#ifndef ADLIB_TOOLS_BASE_MESSAGES_H
#define ADLIB_TOOLS_BASE_MESSAGES_H

#include <string>

namespace adlib_tool {

// "adlib COMMAND: " for messages on standard error.
std::string Prefix(const char* command);

}  // namespace adlib_tool

#endif
