/*
 * Holds the fixed table of media subcommands and answers two lookups over it, each a linear,
 * case-sensitive comparison with the whole name.
 */
#include "commands/media_command_names.h"

namespace adlib_tool {

// The header repeats the bound 5, so a new entry means changing both places.
const MediaCommandName kMediaCommands[5] = {
    {"conform", "turn a recording (WAV, FLAC, Ogg, ...) into a clip the library accepts"},
    {"report", "write one self-contained HTML page that shows every item of a voice and plays it"},
    {"build", "build a voice from a manifest of recordings"},
    {"add", "conform one recording into a voice and add its record"},
    {"remove", "remove records from a voice's catalogue"},
};

bool IsMediaCommand(const std::string& name) {
    for (const MediaCommandName& command : kMediaCommands)
        if (name == command.name) return true;
    return false;
}

const char* MediaCommandSummary(const std::string& name) {
    for (const MediaCommandName& command : kMediaCommands)
        if (name == command.name) return command.summary;
    // An unknown name gives an empty string, not null, so a caller can print it unchecked.
    return "";
}

}  // namespace adlib_tool
