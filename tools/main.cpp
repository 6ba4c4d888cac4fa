// adlib: the command-line tool for people who build and maintain voices.
// Every subcommand goes through the library's exported functions, so what
// it shows is what an engine gets. The commands that need the media
// libraries run in the tool's media part (media_main.cpp), so that these
// commands start without loading any of them. The subcommands are those
// of commands/subcommand_table.cpp.
#include "commands/commands.h"
#include "commands/tool_app.h"

int main(int argc, char** argv) {
#if defined(ADLIB_HAVE_MEDIA_PART)
    if (const auto media = adlib_tool::RunMediaPartIfNamed(argc, argv)) return *media;
#endif
    return adlib_tool::RunTool(argc, argv);
}
