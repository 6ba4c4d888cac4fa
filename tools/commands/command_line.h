// What several subcommands say or accept alike on the command line.
#ifndef ADLIB_TOOLS_COMMAND_LINE_H
#define ADLIB_TOOLS_COMMAND_LINE_H

#include <filesystem>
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

// "-o -" writes to standard output; binary bytes never go to a terminal
// (a usage error naming `option`).
void RefuseBinaryToTerminal(const std::string& option);

// For a reference that names a folder holding a voice, where no catalogue
// was given: "; did you mean --catalog DIR?" (a voice given where a clip
// goes). Else empty.
std::string CatalogHint(const std::string& reference, const std::filesystem::path& hostPath, bool catalogGiven);

}  // namespace adlib_tool

#endif
