// What the tool says about its own command line: `adlib help [SUBCOMMAND]`,
// an unknown subcommand named as unknown beside the list of subcommands,
// and when the quoting hint for '#' references helps.
#ifndef ADLIB_TOOLS_COMMANDS_HELP_COMMAND_H
#define ADLIB_TOOLS_COMMANDS_HELP_COMMAND_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace adlib_tool {

// The registered subcommands, comma-separated, in the order of --help.
std::string SubcommandList(const CLI::App& app);

// Looks at the first argument that is no option before CLI11 parses: a
// name that is no subcommand, or no subcommand at all, is reported on
// standard error and gives the exit status 2; nothing to report gives none.
std::optional<int> RefuseMissingOrUnknownSubcommand(const CLI::App& app, int argc, const char* const* argv);

// True after a usage error of a subcommand that takes clip references but
// got none: a bare #7 in a shell is a comment, so the reference may have
// been eaten there.
bool ReferenceWasLost(const CLI::App& app);

}  // namespace adlib_tool

#endif
