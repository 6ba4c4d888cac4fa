// The media part of adlib: the subcommands that need libsndfile, libsoxr,
// libebur128, libxxhash and FFTW (conform, report, build, add, remove).
// `adlib` hands their command lines over to this program, installed under
// libexec, so that its other commands load none of those libraries. This
// program's view of commands/subcommand_table.cpp holds only those.
#include "base/start_signals.h"
#include "commands/tool_app.h"

int main(int argc, char** argv) {
    // First: a stop signal while this part starts is kept for the command.
    adlib_tool::HoldStopSignals();
    return adlib_tool::RunTool(argc, argv);
}
