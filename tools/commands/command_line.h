// What several subcommands say or accept alike on the command line.
#ifndef ADLIB_TOOLS_COMMANDS_COMMAND_LINE_H
#define ADLIB_TOOLS_COMMANDS_COMMAND_LINE_H

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "adlib.hpp"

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

// The catalogue of `directory`, loaded for `command`: a catalogue that
// does not load fails the command with the reason; one whose count
// promises more records than the file holds loads with a warning on
// standard error (the library counts only the whole records present).
std::unique_ptr<adlib::CatalogLoad> CatalogFor(const char* command, const std::string& directory);

// The same for an optional --catalog; null when none is named.
std::unique_ptr<adlib::CatalogLoad> OptionalCatalogFor(const char* command,
                                                       const std::optional<std::string>& directory);

}  // namespace adlib_tool

#endif
