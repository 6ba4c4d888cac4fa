/*
 * Builds one shell command line from a program and its arguments, runs it with std::system and
 * returns the exit status with the captured output. The public run functions all go through Run,
 * which sends both output streams to numbered files in one shared temporary folder and reads them
 * back. Runs must not overlap, since the folder and its counter are shared without a lock.
 */
#include "tool_runner.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace adlib_test {
namespace {

std::string Quote(const std::string& argument) {
#if defined(_WIN32)
    return "\"" + argument + "\"";
#else
    // Inside single quotes a POSIX shell expands nothing. A single quote in the argument closes
    // the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
#endif
}

}  // namespace

namespace {

ToolRun Run(const std::string& prefix, const std::string& program, const std::vector<std::string>& arguments,
            const std::string& input) {
    // Created at the first run and kept until the process ends.
    static TempDir captures;
    static int serial = 0;
    const std::string stem = (captures.path() / std::to_string(serial++)).string();
    // The prefix is joined as it is, so it must end in a blank. The launcher stays unquoted and
    // may consist of several words.
    const std::string launcher = prefix + ADLIB_TOOL_LAUNCHER;  // a cross build's emulator, else empty
    std::string command = (launcher.empty() ? "" : launcher + " ") + Quote(program);
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    if (!input.empty()) {
        // The temporary stream closes at the end of this statement, so the input is complete
        // before the command starts.
        std::ofstream(stem + ".in", std::ios::binary) << input;
        command += " <" + Quote(stem + ".in");
    }
    command += " >" + Quote(stem + ".out") + " 2>" + Quote(stem + ".err");
#if defined(_WIN32)
    command = "\"" + command + "\"";  // cmd.exe strips one pair of quotes
#endif
    const int raw = std::system(command.c_str());
#if defined(_WIN32)
    const int status = raw;
#else
    // False when a signal ended the process that std::system waited for; there is no exit status
    // to return then.
    if (!WIFEXITED(raw)) throw std::runtime_error("the tool did not exit: " + command);
    const int status = WEXITSTATUS(raw);
#endif
    return ToolRun{status, ReadText(stem + ".out"), ReadText(stem + ".err")};
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input) {
    return Run("", ADLIB_TOOL_FILE, arguments, input);
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) {
    return Run("", program, arguments, input);
}

#if !defined(_WIN32)
ToolRun RunToolWithin(int seconds, const std::vector<std::string>& arguments) {
    // If the program outlives the first signal, -k 5 kills it five seconds later.
    return Run("timeout -k 5 " + std::to_string(seconds) + " ", ADLIB_TOOL_FILE, arguments, {});
}
#endif

std::string ExampleVoice() { return ADLIB_EXAMPLE_VOICE_DIR; }

std::string ReadText(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string OpenedPath(const std::string& catalogDirectory, const std::string& fileName) {
    std::string path = catalogDirectory;
    // Only a backslash counts as an ending, so "voice/" gives "voice//hello.wav" on a POSIX host.
    if (path.empty() || path.back() != '\\') path += '\\';
    path += fileName;
#if !defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

bool CommandBuilt(const std::string& command) {
    static std::map<std::string, bool> built;
    const auto known = built.find(command);
    if (known != built.end()) return known->second;
    const ToolRun run = RunTool({command, "--help"});
    return built[command] = run.status == 0 && !Has(run.out, "not in this build");
}

}  // namespace adlib_test
