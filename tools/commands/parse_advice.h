// What the tool says when a command line does not parse: the command's
// prefix, and for each option the command does not have, what the user
// most likely meant: the option's value spelled as an option ("--json"
// for "--format json"), the nearest option by spelling ("--loudnes" for
// "--loudness"), or the other command that has it.
#ifndef ADLIB_TOOLS_COMMANDS_PARSE_ADVICE_H
#define ADLIB_TOOLS_COMMANDS_PARSE_ADVICE_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace adlib_tool {

// The subcommand of `app` that the command line names (its first argument
// that is not an option), or null.
CLI::App* NamedSubcommand(CLI::App& app, int argc, const char* const* argv);

// The arguments after the subcommand's name that look like options the
// subcommand does not have (a negative number is a value, not an option;
// "--" ends the options), as written, without any "=VALUE".
std::vector<std::string> UnknownOptions(CLI::App& command, int argc, const char* const* argv);

// One line of advice for `unknown`, an option `command` lacks:
// "--json: no such option; use --format json", "--loudnes: no such option;
// did you mean --loudness?", "--raw: no such option; decode has it".
std::string UnknownOptionAdvice(CLI::App& app, CLI::App& command, const std::string& unknown);

// The edit distance (insertions, deletions, substitutions and swaps of two
// neighbours) between two spellings.
std::size_t SpellingDistance(const std::string& a, const std::string& b);

}  // namespace adlib_tool

#endif
