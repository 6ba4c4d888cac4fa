// The subcommands that need the media libraries; a build without them
// registers the same names from media_commands_missing.cpp.
#include "commands/commands.h"
#include "commands/voice_commands.h"

namespace adlib_tool {

void AddMediaCommands(CLI::App& app, int& status) {
    AddConformCommand(app, status);
    AddReportCommand(app, status);
    AddBuildCommand(app, status);
    AddAddCommand(app, status);
    AddRemoveCommand(app, status);
}

}  // namespace adlib_tool
