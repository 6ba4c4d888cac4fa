// What every subcommand of `adlib` is: a line of the subcommand table
// (subcommand_table.cpp) and, in a file of its own, the function that adds
// its options and gives how to run it. A run writes its report to standard
// output and returns the exit status; when it cannot go on it throws a
// CommandFailure, which the tool's one handler (tool_app.cpp) tells on
// standard error after "adlib COMMAND: ".
#ifndef ADLIB_TOOLS_COMMANDS_SUBCOMMAND_H
#define ADLIB_TOOLS_COMMANDS_SUBCOMMAND_H

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace adlib_tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The one way a subcommand fails: the exit status (kExitFailed, or
// kExitUsage for a value the parser could not judge) and the line that
// says why, without the command's prefix. An empty message means that the
// command has told why on standard error already (its lines, one per
// fault). Below the commands nothing prints: a step returns its failure
// (base/result.h) and the command words it.
struct CommandFailure {
    int status = kExitFailed;
    std::string message;
};

// Throws the failure of an operation, exit status 1.
[[noreturn]] void Fail(std::string message);
// Throws a usage error found only after parsing, exit status 2.
[[noreturn]] void FailUsage(std::string message);

// Runs a subcommand once its command line is parsed.
using CommandRun = std::function<int()>;

// Adds a subcommand's options (and footer) to `command`, which the table
// has named and summarised, and gives how to run it.
using SetUp = CommandRun (*)(CLI::App& command);

// What a subcommand needs beyond the library: the media libraries run in
// the media part (adlib-media); report needs FFTW there besides, and
// studio an HTTP server library (cpp-httplib).
enum class Needs { Library, Media, MediaAndFftw, MediaAndHttp };

struct Subcommand {
    const char* name;
    const char* summary;  // its line in `adlib --help`; a build without what it needs adds "(not in this build)"
    Needs needs;
    SetUp setUp;  // in this program; null for a command that another program runs
};

// The subcommands in the order of `adlib --help`.
const std::vector<Subcommand>& SubcommandTable();

// The table's entry named `name`, or null.
const Subcommand* FindInTable(const std::string& name);

// Whether the subcommand `name` ends cleanly on Ctrl-C or SIGTERM
// (StopOnSignal): a signal that came while the tool started is its stop
// (base/start_signals.h).
bool StopsCleanly(const std::string& name);

}  // namespace adlib_tool

#endif
