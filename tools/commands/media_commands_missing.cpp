// A build without the media libraries (the cross builds) still knows the
// media commands' names, so that a user learns why they do not run rather
// than being told the subcommand does not exist.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "commands/media_command_names.h"

namespace adlib_tool {

void AddMediaCommands(CLI::App& app, int& status) {
    for (const MediaCommandName& media : kMediaCommands) {
        const std::string name = media.name;
        CLI::App* command = app.add_subcommand(name, std::string(media.summary) + " (not in this build)");
        command->allow_extras();
        command->callback([&status, name] {
            std::cerr << "adlib " << name
                      << ": this build of adlib lacks the media libraries (libsndfile, libsoxr, libebur128, "
                         "libxxhash, libogg, libFLAC); "
                         "build it where they are installed to use this command\n";
            status = kExitUsage;
        });
    }
}

std::optional<int> RunMediaPartIfNamed(int, char**) { return std::nullopt; }

}  // namespace adlib_tool
