// The media commands as `adlib` itself knows them: their names and
// summaries for --help, and a hand-over of the whole command line to the
// media part (see media_command_names.h), which replaces this process, so
// its output, exit status and signals are the command's own.
#include <cerrno>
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
fs::path MediaPartPath(const char* argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::weakly_canonical(argv0, error);
    return (self.parent_path() / ADLIB_MEDIA_PART_RELATIVE).lexically_normal();
}

int ExecMediaPart(const std::string& command, std::vector<std::string> arguments, const char* argv0) {
    const fs::path part = MediaPartPath(argv0);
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
            status = ExecMediaPart(name, arguments, "adlib");
        });
    }
}

std::optional<int> RunMediaPartIfNamed(int argc, char** argv) {
    // The first argument that is no option names the subcommand, as
    // RefuseMissingOrUnknownSubcommand reads it.
    int at = 1;
    while (at < argc && argv[at][0] == '-') ++at;
    if (at >= argc) return std::nullopt;
    const std::string word = argv[at];
    if (IsMediaCommand(word)) return ExecMediaPart(word, std::vector<std::string>(argv + 1, argv + argc), argv[0]);
    // `adlib help build` is `build --help` there.
    if (word == "help" && at + 1 < argc && IsMediaCommand(argv[at + 1]))
        return ExecMediaPart(argv[at + 1], {argv[at + 1], "--help"}, argv[0]);
    return std::nullopt;
}

}  // namespace adlib_tool
