// adlib: the command-line tool for people who build and maintain voices.
// Every subcommand goes through the library's exported functions, so what
// it shows is what an engine gets. The commands that need the media
// libraries run in the tool's media part (media_main.cpp), so that these
// commands start without loading any of them.
#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "commands/help_command.h"
#include "commands/tool_app.h"

int main(int argc, char** argv) {
    if (const auto media = adlib_tool::RunMediaPartIfNamed(argc, argv)) return *media;

    CLI::App app{"adlib: look into, check, decode and build the clip catalogues of a voice", "adlib"};
    adlib_tool::SetUpToolApp(app);
    int status = adlib_tool::kExitOk;
    adlib_tool::AddListCommand(app, status);
    adlib_tool::AddResolveCommand(app, status);
    adlib_tool::AddInfoCommand(app, status);
    adlib_tool::AddDecodeCommand(app, status);
    adlib_tool::AddCheckCommand(app, status);
    adlib_tool::AddMakeCatalogCommand(app, status);
    adlib_tool::AddSayCommand(app, status);
    adlib_tool::AddMediaCommands(app, status);
    adlib_tool::AddHelpCommand(app, status);  // the last: it explains every other one
    return adlib_tool::RunToolCommandLine(app, argc, argv, status);
}
