// The few things the tool asks of the console, on POSIX and Windows.
#ifndef ADLIB_TOOLS_BASE_TERMINAL_H
#define ADLIB_TOOLS_BASE_TERMINAL_H

#include <cstdio>

namespace adlib_tool {

bool IsTerminal(std::FILE* stream);

// No newline or Ctrl-Z translation on the stream (Windows); nothing elsewhere.
void UseBinaryMode(std::FILE* stream);

}  // namespace adlib_tool

#endif
