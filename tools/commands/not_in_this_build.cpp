// A build without the media libraries (the cross builds), or without FFTW
// for report or cpp-httplib for studio, still knows those commands, so that a user learns why one
// does not run rather than being told that it does not exist.
#include <string>

#include <CLI/CLI.hpp>

#include "commands/commands.h"

namespace adlib_tool {
namespace {

// `whereInstalled` ends "build it where ... installed": "they are" or "it is".
CommandRun NotInThisBuild(CLI::App& command, const std::string& lacking, const std::string& whereInstalled) {
    command.description(command.get_description() + " (not in this build)");
    command.allow_extras();
    const std::string why = "this build of adlib lacks " + lacking + "; build it where " + whereInstalled +
                            " installed to use this command";
    return [why]() -> int { Fail(why); };
}

}  // namespace

CommandRun LacksMediaLibraries(CLI::App& command) {
    return NotInThisBuild(command, "the media libraries (libsndfile, libsoxr, libebur128, libxxhash, libogg, libFLAC)",
                          "they are");
}

CommandRun LacksFftw(CLI::App& command) { return NotInThisBuild(command, "FFTW (fftw3)", "it is"); }

CommandRun LacksHttpLibrary(CLI::App& command) {
    return NotInThisBuild(command, "the HTTP server library (cpp-httplib)", "it is");
}

}  // namespace adlib_tool
