// The voice builder's subcommands: `build` (a voice from a manifest of
// recordings), `add` (one recording into a voice), `remove` (records out of
// a voice). They need the media part and are registered by
// AddMediaCommands.
#ifndef ADLIB_TOOLS_VOICE_COMMANDS_H
#define ADLIB_TOOLS_VOICE_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

#include "media/conform.h"

namespace CLI {
class App;
}

namespace adlib_tool {

struct BuildOptions {
    std::string manifest;
    std::string voiceDirectory;
    std::optional<unsigned> jobs;  // default: the number of cores
    ConformOptions conform;
    bool strict = false;  // the closing check exits 1 on a warning, too
    bool discardEdits = false;   // write over a catalogue edited since the last build
    bool allowShadowed = false;  // build items that an earlier id or name hides
};
int RunBuild(const BuildOptions& options);
void AddBuildCommand(CLI::App& app, int& status);

struct AddOptions {
    std::string voiceDirectory;
    std::string id;                       // as typed; checked like a listing's id
    std::string name;                     // as `list` shows it: \xNN is one byte
    std::optional<std::string> fileName;  // default: the name plus ".wav"
    std::string source;
    bool replace = false;
    bool noManifest = false;  // leave the voice's manifest alone
    ConformOptions conform;
};
int RunAdd(const AddOptions& options);
void AddAddCommand(CLI::App& app, int& status);

struct RemoveOptions {
    std::string voiceDirectory;
    std::vector<std::string> references;
    bool deleteFiles = false;
    bool noManifest = false;  // leave the voice's manifest alone
};
int RunRemove(const RemoveOptions& options);
void AddRemoveCommand(CLI::App& app, int& status);

}  // namespace adlib_tool

#endif
