// The few things the tool asks of the console, on POSIX and Windows.
#ifndef ADLIB_TOOLS_TERMINAL_H
#define ADLIB_TOOLS_TERMINAL_H

#include <cstdio>

namespace adlib_tool {

bool IsTerminal(std::FILE* stream);

// Audio written to standard output must not have its bytes translated.
void UseBinaryMode(std::FILE* stream);

}  // namespace adlib_tool

#endif
