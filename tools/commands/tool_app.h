// What `adlib` and its media part share on the command line: the program's
// name, version, help footer and option style, the subcommands of the
// table that the program runs, and the one handler that ends every run in
// an exit status.
#ifndef ADLIB_TOOLS_COMMANDS_TOOL_APP_H
#define ADLIB_TOOLS_COMMANDS_TOOL_APP_H

namespace adlib_tool {

// Parses the command line into the subcommands of this program's table
// and runs the one named; returns the exit status. A CommandFailure, and
// any other exception, is told on standard error after "adlib COMMAND: ".
int RunTool(int argc, char** argv);

}  // namespace adlib_tool

#endif
