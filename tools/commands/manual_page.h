// The manual pages as `adlib help` shows them: found where this build
// wrote them (BUILD/man/, beside BUILD/tools/adlib) or where an install
// put them (PREFIX/share/man/man1/, beside PREFIX/bin/adlib), and shown
// with `man -l`, so that they read the same before an install as after.
#ifndef ADLIB_TOOLS_COMMANDS_MANUAL_PAGE_H
#define ADLIB_TOOLS_COMMANDS_MANUAL_PAGE_H

#include <filesystem>
#include <optional>
#include <string>

namespace adlib_tool {

// The page `name` of section 1 ("adlib", "adlib-build") beside the running
// program; none when neither the build's nor the install's is there.
std::optional<std::filesystem::path> ManualPagePath(const std::string& name);

// Shows `page` with `man -l` and waits for it: man's exit status, or none
// when man could not be run.
std::optional<int> ShowManualPage(const std::filesystem::path& page);

// On a terminal, shows the page `name` where there is one: man's exit
// status; none when standard output is no terminal or nothing was shown
// (the caller then prints the options).
std::optional<int> ManualOnTerminal(const std::string& name);

}  // namespace adlib_tool

#endif
