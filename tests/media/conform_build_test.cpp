// adlib build --loudness on the prompts a real voice holds: a short tone,
// a pause, a clipped take and a padded prompt all build; the build names
// how each short or silent clip was measured (and so does the report),
// warns of the clipped take and keeps that in its state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// The build state's file, wherever in the voice the tool keeps it: the one
// whose first line names it.
std::string BuildStateText(const fs::path& voice) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(voice)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = ReadText(entry.path());
        if (text.rfind("# adlib build state", 0) == 0) return text;
    }
    return {};
}

// The value the state keeps for `key` on a clip file's line ("clip",
// then key=value fields); "" where the line has no such field (a count of
// 0 is left out), "(no line)" where the clip has no line.
std::string ClipField(const std::string& state, const std::string& fileName, const std::string& key) {
    std::istringstream lines(state);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("clip\tfile=" + fileName + "\t", 0) != 0) continue;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            if (field.rfind(key + "=", 0) == 0) return field.substr(key.size() + 1);
        return "";
    }
    return "(no line)";
}

TEST(ConformBuild, ShortSilentAndClippedPromptsBuildWithLoudnessAndSaySo) {
    TempDir folder;
    const fs::path manifest = folder.path() / "voice.manifest";
    std::ofstream(manifest) << "1\tshort\t" << Recording("short-tone-48k.wav") << "\n"
                            << "2\tpause\t" << Recording("silence-16k.wav") << "\n"
                            << "3\tclipped\t" << Recording("clipped-44k.wav") << "\n"
                            << "4\tpadded\t" << Recording("padded-48k.flac") << "\n";
    const fs::path voice = folder.path() / "voice";
    const ToolRun run = RunTool({"build", manifest.string(), "-o", voice.string(), "--trim", "--loudness", "-20"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A short clip's measurement is routine: counted, and listed only with
    // --verbose; what asks for a look is listed always.
    EXPECT_FALSE(Has(run.err, "short.wav: loudness: short clip")) << run.err;
    // (the padded prompt, trimmed, is short too)
    EXPECT_TRUE(Has(run.err, "note: 2 short clips measured ungated over their length (under 0.4 s, too short for "
                             "the gate); --verbose lists them\n"))
        << run.err;
    for (const char* line : {"pause.wav: loudness: silent (nothing above -70 LUFS), written without gain",
                             "pause.wav: trim: nothing above -50 dBFS, so the clip is kept whole",
                             "clipped.wav: warning: the recording is clipped: 180 runs"})
        EXPECT_TRUE(Has(run.err, line)) << line << "\n" << run.err;
    EXPECT_FALSE(Has(run.err, "padded.wav: ")) << run.err;
    const std::string state = BuildStateText(voice);
    EXPECT_EQ(ClipField(state, "clipped.wav", "sourceClippedRuns"), "180") << state;
    EXPECT_EQ(ClipField(state, "short.wav", "sourceClippedRuns"), "") << state;

    // The state is read back: nothing to convert, the clipped runs kept.
    const ToolRun again = RunTool({"build", manifest.string(), "-o", voice.string(), "--trim", "--loudness", "-20"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out + again.err, "nothing to convert")) << again.out << again.err;
    EXPECT_EQ(ClipField(BuildStateText(voice), "clipped.wav", "sourceClippedRuns"), "180");

    // Rebuilt from scratch with --verbose, each short clip is named, and
    // none is counted.
    std::ofstream(manifest, std::ios::app) << "5\tshort-again\t" << Recording("short-tone-48k.wav")
                                           << "\t\tloudness=-23\n";
    fs::remove_all(voice / ".adlib");
    const ToolRun verbose =
        RunTool({"build", manifest.string(), "-o", voice.string(), "--trim", "--loudness", "-20", "--verbose"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(Has(verbose.err, "short.wav: loudness: short clip: measured ungated over 0.20 s\n")) << verbose.err;
    EXPECT_TRUE(Has(verbose.err, "short-again.wav: loudness: short clip: measured ungated over 0.20 s\n"))
        << verbose.err;
    EXPECT_FALSE(Has(verbose.err, "note: ")) << verbose.err;
    const ToolRun counted = RunTool({"build", manifest.string(), "-o", (folder.path() / "counted").string(), "--trim",
                                     "--loudness", "-20"});
    ASSERT_EQ(counted.status, 0) << counted.err;
    EXPECT_TRUE(Has(counted.err, "note: 3 short clips measured ungated over their length")) << counted.err;
    EXPECT_FALSE(Has(counted.err, "measured ungated over 0.20 s")) << counted.err;

    // The report names the method too (where the tool has the report).
    if (RunTool({"report", "--help"}).status != 0) return;
    const fs::path page = folder.path() / "report.html";
    const ToolRun report = RunTool({"report", voice.string(), "-o", page.string()});
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string html = ReadText(page);
    EXPECT_TRUE(Has(html, "\"lufsMethod\":\"short clip: measured ungated over 0.20 s\"")) << html.substr(0, 2000);
    EXPECT_TRUE(Has(html, "\"lufsMethod\":\"short clip: measured ungated over 0.30 s\""));
}

}  // namespace
}  // namespace adlib_test

namespace adlib_test {
namespace {

// A build with one worker decodes each recording a few blocks ahead on a
// thread of its own; with several, each worker decodes inline. The clips
// and the catalogue are the same bytes either way, for every kind of
// recording and every step that reads it (a floor, a loudness pass, trim).
TEST(ConformBuild, OneWorkerAndManyMakeTheSameBytes) {
    TempDir folder;
    const fs::path manifest = folder.path() / "voice.manifest";
    std::ofstream list(manifest);
    const char* recordings[] = {"speech-like-44k.wav", "sine-44k-stereo-24.wav", "sine-48k-float.wav",
                                "sine-48k-24.flac",    "sine-22k-3ch-ext.wav",   "accepted-mulaw.wav",
                                "sine-44k.ogg",        "clipped-44k.wav"};
    int id = 1;
    for (const char* recording : recordings) {
        list << id << "\tclip" << id << "\t" << Recording(recording) << "\n";
        ++id;
    }
    list.close();
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--trim"}, {"--loudness", "-20"}, {"--format", "mulaw", "--trim", "--dither"}};
    for (const std::vector<std::string>& options : optionSets) {
        std::vector<std::vector<std::string>> voices;
        for (const char* jobs : {"1", "4"}) {
            const fs::path voice = folder.path() / ("voice-" + std::string(jobs));
            fs::remove_all(voice);
            std::vector<std::string> arguments = {"build", manifest.string(), "-o", voice.string(), "-j", jobs};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const ToolRun run = RunTool(arguments);
            ASSERT_EQ(run.status, 0) << run.err;
            std::vector<std::string> files;
            for (int i = 1; i < id; ++i) files.push_back(ReadText(voice / ("clip" + std::to_string(i) + ".wav")));
            files.push_back(ReadText(voice / "audiocfg.dat"));
            voices.push_back(files);
        }
        for (std::size_t i = 0; i < voices[0].size(); ++i)
            EXPECT_TRUE(voices[0][i] == voices[1][i]) << "file " << i << " with " << options.size() << " options";
    }
}

}  // namespace
}  // namespace adlib_test
