#include "commands/tool_app.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/help_command.h"
#include "base/replacing_file.h"
#include "base/terminal.h"

namespace adlib_tool {

void SetUpToolApp(CLI::App& app) {
    // What the tool prints is bytes: a tsv listing goes back into make-catalog
    // byte for byte and `decode -o -` writes a WAV, so Windows must not turn
    // "\n" into "\r\n"; and a listing on standard input must not end at a
    // Ctrl-Z byte or lose its carriage returns.
    UseBinaryMode(stdin);
    UseBinaryMode(stdout);
    UseBinaryMode(stderr);
    // A write past a file size limit fails with a message naming the file
    // instead of ending the process with the file half written.
    FailWritesPastFileSizeLimit();
    // CLI11 reads "/x" as the option x on Windows by default, so an absolute
    // path such as /voices/en would vanish from the arguments; options here
    // are spelled with dashes only. Subcommands take this over when added.
    app.allow_windows_style_options(false);
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("adlib ") + ADLIB_VERSION, "show the version of adlib and exit");
    app.footer(std::string("Exit status: 0 success, 1 the operation failed, 2 usage error.\n") + kQuoteHint);
}

int RunToolCommandLine(CLI::App& app, int argc, char** argv, const int& status) {
    if (const auto refused = RefuseMissingOrUnknownSubcommand(app, argc, argv)) return *refused;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        if (code == 0) return kExitOk;
        if (ReferenceWasLost(app)) std::cerr << kQuoteHint << "\n";
        return kExitUsage;
    }
    // What went to standard output must have arrived there: a full disk or
    // a file size limit under a redirection is a failure, not a success.
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "adlib: cannot write standard output" << (errno ? std::string(": ") + std::strerror(errno) : "")
                  << "\n";
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

}  // namespace adlib_tool
