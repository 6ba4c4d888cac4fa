// adlib say: references joined into one WAVE file as an engine plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// What `adlib decode --raw` delivers of one reference.
std::string RawPcm(const TempDir& dir, const std::string& reference) {
    // Lies in the test's own folder and is overwritten by each call, which is why the file count
    // in the refusal test leaves clip.raw out.
    const fs::path raw = dir.path() / "clip.raw";
    const ToolRun run = RunTool({"decode", "--catalog", ExampleVoice(), reference, "-o", raw.string(), "--raw", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadText(raw);
}

TEST(ToolSay, WritesTheClipsAsDeliveredJoinedByTheGapsSilence) {
    TempDir dir;
    const fs::path out = dir.path() / "joined.wav";
    // One clip of each format, and a gap of 12.5 ms: 200 samples.
    const ToolRun run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "#3", "numbers\\five.wav", "--gap",
                                 "12.5", "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // 200 samples of two bytes each. Gaps stand only between clips, so three clips have two, with
    // none before the first or after the last.
    const std::string gap(400, '\0');
    const std::string pcm = RawPcm(dir, "@hello") + gap + RawPcm(dir, "#3") + gap + RawPcm(dir, "numbers\\five.wav");
    const std::string wav = ReadText(out);
    // An ASSERT, since the substr calls below throw past the end. The header takes 44 bytes:
    // "data" at 36, its four-byte size at 40, the PCM from 44.
    ASSERT_EQ(wav.size(), 44 + pcm.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_TRUE(wav.substr(44) == pcm) << "the joined PCM differs";
    EXPECT_NE(run.out.find("3 clips joined with 12.5 ms gaps"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(pcm.size()) + " bytes of PCM"), std::string::npos) << run.out;
}

TEST(ToolSay, KeepsAnExistingFileAndWritesNothingOnARefusal) {
    TempDir dir;
    const fs::path out = dir.path() / "out.wav";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the tool starts.
    std::ofstream(out, std::ios::binary) << "mine";
    ToolRun run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find( out.string() + ": exists; --force replaces it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "mine");
    // With --force given, the existing file no longer stops the command, so only the refusal of
    // @nobody can keep the old contents, even though @hello before it resolves.
    run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "@nobody", "-o", out.string(), "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "mine");
    run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string(), "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(out).size(), 44 + RawPcm(dir, "@hello").size());
    // No temporary is left beside it.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().filename() != "clip.raw";
    EXPECT_EQ(files, 1u);
    // The reference is good and --force is given, so the negative gap alone is left to earn the
    // usage status.
    EXPECT_EQ(RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string(), "--gap", "-1"}).status, 2);
}

}  // namespace
}  // namespace adlib_test
