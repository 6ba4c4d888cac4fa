// The subcommands that need the media libraries (libsndfile, libsoxr,
// libebur128, libxxhash, FFTW), with the one line that `adlib --help` shows
// for each. They run in the tool's media part, a program of its own, so the
// plain commands load none of those libraries; `adlib` knows their names
// and summaries from here and hands their command lines over.
#ifndef ADLIB_TOOLS_MEDIA_COMMAND_NAMES_H
#define ADLIB_TOOLS_MEDIA_COMMAND_NAMES_H

#include <string>

namespace adlib_tool {

struct MediaCommandName {
    const char* name;
    const char* summary;
};

extern const MediaCommandName kMediaCommands[5];

bool IsMediaCommand(const std::string& name);

// The summary of a media command, as registered in both programs.
const char* MediaCommandSummary(const std::string& name);

}  // namespace adlib_tool

#endif
