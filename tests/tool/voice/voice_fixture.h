// What the voice builder's tests share: a private copy of the example
// recordings and their manifest, the fixtures that start from it, and
// looks into a built voice through the library.
#ifndef ADLIB_TESTS_VOICE_FIXTURE_H
#define ADLIB_TESTS_VOICE_FIXTURE_H

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
// `path` in single quotes, for a shell command line.
std::string Quoted(const std::filesystem::path& path);

#if !defined(_WIN32)
// What a test's forked child does to become the built tool: its standard
// output goes to `out` and its standard error to `err` (each made anew, or
// /dev/null), `before` runs then (a limit, another user), and the tool
// runs with `arguments`. Never returns; 127 when the tool does not start.
[[noreturn]] void ExecTool(std::vector<std::string> arguments, const std::filesystem::path& out,
                           const std::filesystem::path& err, const std::function<void()>& before = {});
#endif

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

// A test's own copy of the example recordings (recordings_, whose
// voice.manifest is manifest_) and the folder its voice goes in (voice_,
// dir_/voice), not built yet. A fixture that goes on after SetUp() calls it
// through ASSERT_NO_FATAL_FAILURE.
class RecordingsTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes `text` as the manifest `name` beside the recordings, takes it
    // as manifest_ and builds voice_ from it with `options`; a failed build
    // fails the test.
    void BuildVoiceFrom(const std::string& name, const std::string& text, const std::vector<std::string>& options);

    TempDir dir_;
    std::filesystem::path recordings_, manifest_, voice_;
};

// The same with voice_ built from voice.manifest: the small voice that
// most tests of writers start from.
class BuiltVoiceTest : public RecordingsTest {
protected:
    void SetUp() override;
};

}  // namespace adlib_test

#endif
