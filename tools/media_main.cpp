// The media part of adlib: the subcommands that need libsndfile, libsoxr,
// libebur128, libxxhash and FFTW (conform, report, build, add, remove).
// `adlib` hands their command lines over to this program, installed under
// libexec, so that its other commands load none of those libraries.
#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "commands/tool_app.h"

int main(int argc, char** argv) {
    CLI::App app{"adlib: look into, check, decode and build the clip catalogues of a voice", "adlib"};
    adlib_tool::SetUpToolApp(app);
    int status = adlib_tool::kExitOk;
    adlib_tool::AddMediaCommands(app, status);
    return adlib_tool::RunToolCommandLine(app, argc, argv, status);
}
