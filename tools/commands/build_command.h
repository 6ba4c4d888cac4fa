// `adlib build` as a function, for the studio's "Build": the same plan,
// staging and swap, and the same report on standard output and error.
#ifndef ADLIB_TOOLS_COMMANDS_BUILD_COMMAND_H
#define ADLIB_TOOLS_COMMANDS_BUILD_COMMAND_H

#include <optional>
#include <string>

#include "catalog/manifest_settings.h"
#include "media/conform.h"

namespace adlib_tool {

struct BuildOptions {
    std::string manifest;
    std::string voiceDirectory;
    std::optional<unsigned> jobs;  // default: the number of cores
    ConformOptions conform;
    bool strict = false;  // the closing check exits 1 on a warning, too
    bool discardEdits = false;   // write over a catalogue edited since the last build
    bool allowShadowed = false;  // build items that an earlier id or name hides
    bool verbose = false;        // list routine notes (short clips measured ungated) one by one
    LineSettings given;          // the conform options the command line gave
    bool reconvert = false;      // go ahead with options other than the voice was built with
    bool noTextCheck = false;    // leave the takes' texts unchecked
};

// Builds the voice; returns the closing check's exit status, or throws a
// CommandFailure (subcommand.h).
int RunBuild(BuildOptions options);

}  // namespace adlib_tool

#endif
