#include "commands/tool_app.h"
#include "base/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/replacing_file.h"
#include "base/shown_text.h"
#include "base/start_signals.h"
#include "base/terminal.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "commands/command_line.h"
#include "commands/help_command.h"
#include "commands/parse_advice.h"
#include "commands/subcommand.h"

namespace adlib_tool {

void Fail(std::string message) { throw CommandFailure{kExitFailed, std::move(message)}; }
void FailUsage(std::string message) { throw CommandFailure{kExitUsage, std::move(message)}; }

namespace {

void SetUpToolApp(CLI::App& app) {
    // What the tool prints is bytes: a tsv listing goes back into make-catalog
    // byte for byte and `decode -o -` writes a WAV, so Windows must not turn
    // "\n" into "\r\n"; and a listing on standard input must not end at a
    // Ctrl-Z byte or lose its carriage returns.
    UseBinaryMode(stdin);
    UseBinaryMode(stdout);
    UseBinaryMode(stderr);
    // Names in messages come from manifests, catalogues and file systems:
    // none of them may act on the terminal.
    ShowStandardErrorAsText();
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

// The one place where a failure becomes words and an exit status: a
// CommandFailure as it says, anything else with exit status 1. `prefix` is
// "adlib COMMAND: ", or "adlib: " outside a subcommand.
template <typename Work>
int Handled(const std::string& prefix, Work&& work) {
    try {
        return work();
    } catch (const CommandFailure& failure) {
        if (!failure.message.empty()) std::cerr << prefix << failure.message << "\n";
        return failure.status;
    } catch (const std::bad_alloc&) {
        std::cerr << prefix << "out of memory\n";
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.path1().empty())
            std::cerr << prefix << error.code().message() << "\n";
        else
            std::cerr << prefix << EscapeBytes(error.path1().string()) << ": " << error.code().message() << "\n";
    } catch (const std::exception& error) {
        std::cerr << prefix << error.what() << "\n";
    } catch (...) {
        std::cerr << prefix << "stopped by an unexpected error\n";
    }
    return kExitFailed;
}

// What went to standard output must have arrived there: a full disk or
// a file size limit under a redirection is a failure, not a success.
int WithStandardOutputWritten(int status) {
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "adlib: cannot write standard output" << (errno ? std::string(": ") + std::strerror(errno) : "")
                  << "\n";
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

// The subcommand that the parse chose and how to run it.
struct Registered {
    const CLI::App* command;
    CommandRun run;
};

// A command line that does not parse: told after the command's prefix,
// with advice for each option the command lacks, and where to read more.
int RefuseCommandLine(CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    CLI::App* command = NamedSubcommand(app, argc, argv);
    const std::string prefix = command ? Prefix(command->get_name().c_str()) : "adlib: ";
    const std::vector<std::string> unknown = command ? UnknownOptions(*command, argc, argv) : std::vector<std::string>{};
    for (const std::string& option : unknown) std::cerr << prefix << UnknownOptionAdvice(app, *command, option) << "\n";
    if (unknown.empty()) std::cerr << prefix << error.what() << "\n";
    if (command)
        std::cerr << "Run adlib help " << command->get_name() << " for its options.\n";
    else
        std::cerr << "Run adlib --help for more.\n";
    if (ReferenceWasLost(app)) std::cerr << kQuoteHint << "\n";
    return kExitUsage;
}

int ParseAndRun(CLI::App& app, const std::vector<Registered>& registered, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse as an "error" of their own.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
        return RefuseCommandLine(app, error, argc, argv);
    }
    for (const Registered& entry : registered)
        if (app.got_subcommand(entry.command)) {
            // A stop signal held while the tool started is the command's
            // to take where it stops cleanly; any other meets it now.
            if (!StopsCleanly(entry.command->get_name())) ReleaseHeldStopSignals();
            return WithStandardOutputWritten(Handled(Prefix(entry.command->get_name().c_str()), entry.run));
        }
    return kExitUsage;  // require_subcommand(1, 1) leaves no other way
}

}  // namespace

int RunTool(int argc, char** argv) {
    CLI::App app{"adlib: look into, check, decode and build the clip catalogues of a voice", "adlib"};
    return Handled("adlib: ", [&] {
        SetUpToolApp(app);
        std::vector<Registered> registered;
        for (const Subcommand& entry : SubcommandTable()) {
            if (!entry.setUp) continue;  // another program runs it
            CLI::App* command = app.add_subcommand(entry.name, entry.summary);
            registered.push_back({command, entry.setUp(*command)});
        }
        if (const auto refused = RefuseMissingOrUnknownSubcommand(app, argc, argv)) return *refused;
        return ParseAndRun(app, registered, argc, argv);
    });
}

}  // namespace adlib_tool
