// What several subcommands say or accept alike on the command line.
#ifndef ADLIB_TOOLS_COMMAND_LINE_H
#define ADLIB_TOOLS_COMMAND_LINE_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace adlib_tool {

extern const char kQuoteHint[];
extern const char kReferenceHelp[];

// -c/--catalog DIR: the catalogue that @name and '#id' resolve against.
void AddCatalogOption(CLI::App& command, std::optional<std::string>& catalog);

// --strict: a warning fails the command as a failed item does (check, build).
void AddStrictFlag(CLI::App& command, bool& strict);

}  // namespace adlib_tool

#endif
