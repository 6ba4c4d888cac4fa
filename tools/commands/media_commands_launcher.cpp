// The media commands as `adlib` itself knows them: their names and
// summaries for --help, and a hand-over of the whole command line to the
// media part (see media_command_names.h), which replaces this process, so
// its output, exit status and signals are the command's own.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "catalog/text_escape.h"
#include "commands/commands.h"
#include "commands/media_command_names.h"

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

int ExecMediaPart(const std::string& command, std::vector<std::string> arguments) {
    const fs::path part = MediaPartPath(startedAs);
    arguments.insert(arguments.begin(), part.string());
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::cout.flush();
    execv(part.c_str(), pointers.data());
    const int cause = errno;
    std::cerr << "adlib " << command << ": cannot start the media part of adlib, " << EscapeBytes(part.string())
              << ": " << std::strerror(cause) << "; install it beside adlib (package adlib-tools) to use this command\n";
    return kExitFailed;
}

}  // namespace

void AddMediaCommands(CLI::App& app, int& status) {
    // main() hands these command lines over before parsing; the callbacks
    // serve one that reaches a subcommand some other way.
    for (const MediaCommandName& media : kMediaCommands) {
        const std::string name = media.name;
        CLI::App* command = app.add_subcommand(name, media.summary);
        command->prefix_command();
        command->callback([&status, name, command] {
            std::vector<std::string> arguments = {name};
            for (const std::string& argument : command->remaining()) arguments.push_back(argument);
            status = ExecMediaPart(name, arguments);
        });
    }
}

std::optional<int> RunMediaPartIfNamed(int argc, char** argv) {
    // The first argument that is no option names the subcommand, as
    // RefuseMissingOrUnknownSubcommand reads it.
    if (argc > 0) startedAs = argv[0];
    int at = 1;
    while (at < argc && argv[at][0] == '-') ++at;
    if (at >= argc) return std::nullopt;
    const std::string word = argv[at];
    if (IsMediaCommand(word)) return ExecMediaPart(word, std::vector<std::string>(argv + 1, argv + argc));
    // `adlib help build` is `build --help` there.
    if (word == "help" && at + 1 < argc && IsMediaCommand(argv[at + 1]))
        return ExecMediaPart(argv[at + 1], {argv[at + 1], "--help"});
    return std::nullopt;
}

}  // namespace adlib_tool
