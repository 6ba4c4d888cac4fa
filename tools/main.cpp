// adlib: the command-line tool for people who build and maintain voices.
// Every subcommand goes through the library's exported functions, so what
// it shows is what an engine gets.
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/help_command.h"
#include "terminal.h"

int main(int argc, char** argv) {
    // What the tool prints is bytes: a tsv listing goes back into make-catalog
    // byte for byte and `decode -o -` writes a WAV, so Windows must not turn
    // "\n" into "\r\n"; and a listing on standard input must not end at a
    // Ctrl-Z byte or lose its carriage returns.
    adlib_tool::UseBinaryMode(stdin);
    adlib_tool::UseBinaryMode(stdout);
    adlib_tool::UseBinaryMode(stderr);

    CLI::App app{"adlib: look into, check, decode and build the clip catalogues of a voice", "adlib"};
    // CLI11 reads "/x" as the option x on Windows by default, so an absolute
    // path such as /voices/en would vanish from the arguments; options here
    // are spelled with dashes only. Subcommands take this over when added.
    app.allow_windows_style_options(false);
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("adlib ") + ADLIB_VERSION, "show the version of adlib and exit");
    app.footer(std::string("Exit status: 0 success, 1 the operation failed, 2 usage error.\n") + adlib_tool::kQuoteHint);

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

    if (const auto refused = adlib_tool::RefuseMissingOrUnknownSubcommand(app, argc, argv)) return *refused;

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        if (code == 0) return adlib_tool::kExitOk;
        if (adlib_tool::ReferenceWasLost(app)) std::cerr << adlib_tool::kQuoteHint << "\n";
        return adlib_tool::kExitUsage;
    }
    return status;
}
