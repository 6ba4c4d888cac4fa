// The options that say how a recording becomes a clip (--format,
// --channel, --trim, --loudness, --dither), shared by every subcommand that
// conforms recordings: `conform`, `build` and `add`.
#ifndef ADLIB_TOOLS_COMMANDS_CONFORM_OPTIONS_H
#define ADLIB_TOOLS_COMMANDS_CONFORM_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

#include "catalog/manifest_settings.h"
#include "media/conform.h"

namespace adlib_tool {

// Registers the options on `command`, writing into `options` (which must
// outlive the parse). Every value is checked while parsing, so a bad one is
// a usage error (exit 2) before any work; only a --channel beyond a
// recording's channel count is found later, by ConformFile.
void AddConformOptions(CLI::App& command, ConformOptions& options);

// --no-trim and --no-dither, for the commands that take the options a
// voice was built with (build, add): the way to leave those out.
void AddOffSwitches(CLI::App& command, ConformOptions& options);

// The options among them that the command line gave, after the parse, as
// line settings: what a build or an add takes over the options the voice
// was built with (--trim-below counts as --trim, --no-trim and --no-dither
// as the options they turn off, --loudness off as a loudness of none).
LineSettings GivenConformSettings(const CLI::App& command, const ConformOptions& options);

// What the options do, for a subcommand's footer.
extern const char kConformOptionsHelp[];

}  // namespace adlib_tool

#endif
