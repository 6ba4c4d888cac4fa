// What `adlib` and its media part share on the command line: the program's
// name, version, help footer and option style, and the parse that ends in a
// subcommand's exit status.
#ifndef ADLIB_TOOLS_COMMANDS_TOOL_APP_H
#define ADLIB_TOOLS_COMMANDS_TOOL_APP_H

#include <CLI/CLI.hpp>

namespace adlib_tool {

// Binary standard streams; a CLI::App named "adlib" with its version flag
// and footer.
void SetUpToolApp(CLI::App& app);

// Parses the command line into the subcommands registered on `app`, whose
// callbacks set `status`; returns the exit status.
int RunToolCommandLine(CLI::App& app, int argc, char** argv, const int& status);

}  // namespace adlib_tool

#endif
