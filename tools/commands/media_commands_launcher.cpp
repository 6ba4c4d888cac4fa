// The media commands as `adlib` itself runs them: a hand-over of the whole
// command line to the media part, which replaces this process, so its
// output, exit status and signals are the command's own.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "base/start_signals.h"
#include "catalog/text_escape.h"
#include "commands/commands.h"
#include "commands/manual_page.h"
#include "commands/subcommand.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// Where the media part lies: at the same place relative to the running
// tool in the build tree as in an install (ADLIB_MEDIA_PART_RELATIVE, from
// the bin to the libexec folder), so a moved install still finds it.
fs::path MediaPartPath(const std::string& argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        // No /proc (a chroot without it, say): the tool is where the shell
        // found it, by the path it was started with or along PATH.
        self = argv0;
        if (argv0.find('/') == std::string::npos) {
            const char* path = std::getenv("PATH");
            std::string folders = path ? path : "";
            for (std::size_t from = 0; from <= folders.size();) {
                std::size_t to = folders.find(':', from);
                if (to == std::string::npos) to = folders.size();
                const fs::path candidate = fs::path(folders.substr(from, to - from)) / argv0;
                if (access(candidate.c_str(), X_OK) == 0) {
                    self = candidate;
                    break;
                }
                from = to + 1;
            }
        }
        self = fs::weakly_canonical(self, error);
    }
    return (self.parent_path() / ADLIB_MEDIA_PART_RELATIVE).lexically_normal();
}

// The path this program was started by, for MediaPartPath.
std::string startedAs = "adlib";

// Replaces this process by the media part; returns only when that cannot
// start, with why.
std::string ExecMediaPart(std::vector<std::string> arguments) {
    const fs::path part = MediaPartPath(startedAs);
    arguments.insert(arguments.begin(), part.string());
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::cout.flush();
    // Blocked across the hand-over, until the media part holds them.
    BlockStopSignals();
    execv(part.c_str(), pointers.data());
    const int cause = errno;
    UnblockStopSignals();
    return "cannot start the media part of adlib, " + EscapeBytes(part.string()) + ": " + std::strerror(cause) +
           "; install it beside adlib (package adlib-tools) to use this command";
}

bool IsMediaCommand(const std::string& name) {
    const Subcommand* entry = FindInTable(name);
    return entry != nullptr && entry->needs != Needs::Library;
}

int ExecOrTell(const std::string& command, std::vector<std::string> arguments) {
    const std::string failure = ExecMediaPart(std::move(arguments));  // returns only when it could not start
    std::cerr << "adlib " << command << ": " << failure << "\n";
    return kExitFailed;
}

}  // namespace

CommandRun HandOverToMediaPart(CLI::App& command) {
    // main() hands every command line that names this command over before
    // parsing: the top level has flags only, so the subcommand CLI11 would
    // pick is the first argument that is no option, the one that
    // RunMediaPartIfNamed reads. Here the command is only listed and known
    // by name, taking any arguments, and no run is ever asked for.
    command.prefix_command();
    return nullptr;
}

std::optional<int> RunMediaPartIfNamed(int argc, char** argv) {
    // The first argument that is no option names the subcommand, as
    // RefuseMissingOrUnknownSubcommand reads it.
    if (argc > 0) startedAs = argv[0];
    int at = 1;
    while (at < argc && argv[at][0] == '-') ++at;
    if (at >= argc) return std::nullopt;
    const std::string word = argv[at];
    if (IsMediaCommand(word)) return ExecOrTell(word, std::vector<std::string>(argv + 1, argv + argc));
    // `adlib help build` is its manual page on a terminal, else `build
    // --help` there.
    if (word == "help" && at + 1 < argc && IsMediaCommand(argv[at + 1])) {
        const std::string name = argv[at + 1];
        if (const auto shown = ManualOnTerminal("adlib-" + name)) return *shown == 0 ? kExitOk : kExitFailed;
        return ExecOrTell(name, {name, "--help"});
    }
    return std::nullopt;
}

}  // namespace adlib_tool
