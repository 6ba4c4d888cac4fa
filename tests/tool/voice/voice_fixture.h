// What the voice builder's tests share: a private copy of the example
// recordings and their manifest, and looks into a built voice through the
// library.
#ifndef ADLIB_TESTS_VOICE_FIXTURE_H
#define ADLIB_TESTS_VOICE_FIXTURE_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adlib.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {

// examples/recordings copied to `dir`/recordings; returns that folder.
std::filesystem::path CopyRecordings(const TempDir& dir);

// Writes `text` to a file (made with its folders) and returns its path.
std::filesystem::path WriteText(const std::filesystem::path& file, const std::string& text);

// The records of the catalogue in `voice`, as the library delivers them;
// fails the test when it does not load.
std::vector<AudioItemRecord> LoadedRecords(const std::filesystem::path& voice);

// Samples in the clip the library delivers for a reference in `voice`; -1
// when it cannot be loaded.
long DeliveredSamples(const std::filesystem::path& voice, const std::string& reference);

ToolRun Build(const std::filesystem::path& manifest, const std::filesystem::path& voice,
              const std::vector<std::string>& more = {});


// Runs a shell command line; returns its exit status.
int Shell(const std::string& command);

// A manifest of `count` clips, all made from the copied recordings in turn,
// each into its own file: a build long enough to be interrupted.
std::filesystem::path ManyClipManifest(const std::filesystem::path& recordings, int count);

// Everything a folder holds, for comparing two states of a voice: each
// entry's relative path with its bytes (a folder as "<folder>", a link as
// "<link> TARGET"). The build state names absolute paths and times, so it
// counts by its presence only.
using Tree = std::map<std::string, std::string>;
Tree TreeOf(const std::filesystem::path& folder);

// What an engine gets from a voice: every record and, for each, the
// samples the library delivers whole (or the result code); empty when the
// catalogue does not load.
std::string EngineView(const std::filesystem::path& voice);

}  // namespace adlib_test

#endif
