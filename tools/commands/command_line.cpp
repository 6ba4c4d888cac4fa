/*
 * Holds the option set-ups and help wording that several subcommands share, each bound to a
 * variable the calling command owns.
 */
#include "commands/command_line.h"

namespace adlib_tool {

const char kQuoteHint[] =
    "Quote references that start with '#': in a shell '#' starts a comment, so\n"
    "write '#7' (or \"#7\"), never a bare #7.";

const char kReferenceHelp[] =
    "clip references: @name (an item's name, any letter case), '#id' (an item's\n"
    "decimal id) or a file name; file names are completed against the catalogue\n"
    "directory, as the engine does";

void AddCatalogOption(CLI::App& command, std::optional<std::string>& catalog) {
    // The callback runs only when the option is given, so without it `catalog` stays empty. It
    // writes through a reference, so the caller's variable must outlive the parse.
    command.add_option_function<std::string>(
        "-c,--catalog", [&catalog](const std::string& directory) { catalog = directory; },
        "catalogue directory (holding audiocfg.dat) to resolve @name and '#id' against")
        ->type_name("DIR");
}

void AddStrictFlag(CLI::App& command, bool& strict) {
    command.add_flag("--strict", strict, "exit 1 when any item has a warning, not only when one failed (for scripts and CI)");
}

}  // namespace adlib_tool
