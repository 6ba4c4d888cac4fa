// A build with the media libraries but without FFTW still knows `report`,
// so that a user learns why it does not run.
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands/commands.h"

namespace adlib_tool {

void AddReportCommand(CLI::App& app, int& status) {
    CLI::App* command = app.add_subcommand("report", "write an HTML report of a voice (not in this build)");
    command->allow_extras();
    command->callback([&status] {
        std::cerr << "adlib report: this build of adlib lacks FFTW (fftw3); build it where it is installed "
                     "to use this command\n";
        status = kExitUsage;
    });
}

}  // namespace adlib_tool
