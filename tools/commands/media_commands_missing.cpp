// A build without the media libraries (the cross builds) still knows the
// media commands' names, so that a user learns why they do not run rather
// than being told the subcommand does not exist.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands/commands.h"

namespace adlib_tool {
namespace {

void AddMissing(CLI::App& app, int& status, const std::string& name, const std::string& what) {
    CLI::App* command = app.add_subcommand(name, what + " (not in this build)");
    command->allow_extras();
    command->callback([&status, name] {
        std::cerr << "adlib " << name
                  << ": this build of adlib lacks the media libraries (libsndfile, libsoxr, libebur128, "
                     "libxxhash, libogg, libFLAC); build it where they are installed to use this command\n";
        status = kExitUsage;
    });
}

}  // namespace

void AddMediaCommands(CLI::App& app, int& status) {
    AddMissing(app, status, "conform", "turn a recording into a clip the library accepts");
    AddMissing(app, status, "report", "write an HTML report of a voice");
    AddMissing(app, status, "build", "build a voice from a manifest of recordings");
    AddMissing(app, status, "add", "conform one recording into a voice and add its record");
    AddMissing(app, status, "remove", "remove records from a voice's catalogue");
}

}  // namespace adlib_tool
