// Runs the built `adlib` executable as a user would and captures what it
// prints and its exit status.
#ifndef ADLIB_TESTS_TOOL_RUNNER_H
#define ADLIB_TESTS_TOOL_RUNNER_H

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace adlib_test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Whether `text` holds `part`: what a test looks for in what a run printed.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether this build of the tool runs `command` (its --help does not say
// "not in this build"); asked once for each command.
bool CommandBuilt(const std::string& command);

// `input`, when not empty, is given on standard input.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input = {});

// The same for another program (a copy of the tool, say).
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input = {});
#if !defined(_WIN32)
// The same, stopped (and reported with status 124) when it runs longer than
// `seconds`: for inputs that could hold the tool for ever.
ToolRun RunToolWithin(int seconds, const std::vector<std::string>& arguments);
#endif

// The bundled example voice.
std::string ExampleVoice();

std::string ReadText(const std::filesystem::path& file);

// The path a clip's file name is opened at, as the tool shows it: the
// catalogue directory, a backslash unless it ends in one, then the name, as
// the library completes it; a POSIX host opens it with '/' for each backslash.
std::string OpenedPath(const std::string& catalogDirectory, const std::string& fileName);

}  // namespace adlib_test

#endif
