// The set-ups that the subcommand table gives to a media command where
// this program does not run it, and the hand-over of a media command's
// command line before any parse.
#ifndef ADLIB_TOOLS_COMMANDS_COMMANDS_H
#define ADLIB_TOOLS_COMMANDS_COMMANDS_H

#include <optional>

#include "commands/subcommand.h"

namespace adlib_tool {

// In `adlib`: lists the command, whose command lines RunMediaPartIfNamed
// hands to the media part before any parse, so it has no run
// (media_commands_launcher.cpp).
CommandRun HandOverToMediaPart(CLI::App& command);

// In a build without what the command needs: it takes any arguments, and
// its run fails naming what this build lacks (not_in_this_build.cpp).
CommandRun LacksMediaLibraries(CLI::App& command);
CommandRun LacksFftw(CLI::App& command);
CommandRun LacksHttpLibrary(CLI::App& command);

// In `adlib`: when the command line names a media command (or `help` of
// one), runs it in the media part and gives its exit status if that could
// not start; the media part then replaces this process. Nothing otherwise.
std::optional<int> RunMediaPartIfNamed(int argc, char** argv);

}  // namespace adlib_tool

#endif
