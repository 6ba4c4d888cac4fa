// adlib say: references joined into one WAVE file as an engine plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// What `adlib decode --raw` delivers of one reference.
std::string RawPcm(const TempDir& dir, const std::string& reference) {
    // The file is reused by each call, hence --force below. The bytes are returned as a copy, so a
    // later call does not disturb an earlier result.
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
    // 12.5 ms at 16 kHz are 200 samples of two bytes each, and zero is silence in 16-bit PCM.
    const std::string gap(400, '\0');
    // Three clips have two gaps: silence goes between clips, not before the first or after the
    // last. The compiler may run the three decodes in any order, which does no harm as each
    // finishes and returns its own bytes.
    const std::string pcm = RawPcm(dir, "@hello") + gap + RawPcm(dir, "#3") + gap + RawPcm(dir, "numbers\\five.wav");
    const std::string wav = ReadText(out);
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the head
    // of the data chunk. This check is fatal because substr throws when the text is shorter than
    // the offset.
    ASSERT_EQ(wav.size(), 44 + pcm.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_TRUE(wav.substr(44) == pcm) << "the joined PCM differs";
    EXPECT_NE(run.out.find("3 clips joined with 12.5 ms gaps"), std::string::npos) << run.out;
    // The number printed includes the silence of the gaps.
    EXPECT_NE(run.out.find(std::to_string(pcm.size()) + " bytes of PCM"), std::string::npos) << run.out;
}

TEST(ToolSay, KeepsAnExistingFileAndWritesNothingOnARefusal) {
    TempDir dir;
    const fs::path out = dir.path() / "out.wav";
    std::ofstream(out, std::ios::binary) << "mine";
    ToolRun run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find( out.string() + ": exists; --force replaces it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "mine");
    // The first reference resolves and the second does not. Even with --force the old file must
    // survive, so a refusal has to come before anything is replaced.
    run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "@nobody", "-o", out.string(), "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "mine");
    run = RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string(), "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(out).size(), 44 + RawPcm(dir, "@hello").size());
    // No temporary is left beside it.
    std::size_t files = 0;
    // RawPcm has just left clip.raw in this folder, so that name is not counted. Each comparison
    // adds 0 or 1, and the one entry expected is out.wav.
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().filename() != "clip.raw";
    EXPECT_EQ(files, 1u);
    // A negative gap is a usage error, so the status is 2 and not 1.
    EXPECT_EQ(RunTool({"say", "--catalog", ExampleVoice(), "@hello", "-o", out.string(), "--gap", "-1"}).status, 2);
}

// "-o -" puts on standard output the bytes alone that the file would hold.
TEST(ToolStandardOutput, TakesTheBytesAFileWouldHold) {
    TempDir dir;
    const std::string file = (dir.path() / "out").string();
    const std::string listing = ExampleVoice() + "/audiocfg.tsv";
    // Each command line ends in -o, so that a test run can append either the file's path or "-" as
    // its value.
    const std::vector<std::vector<std::string>> writers = {
        {"say", "--catalog", ExampleVoice(), "@hello", "#3", "--gap", "20", "-o"},
        {"make-catalog", listing, "-o"},
        {"decode", "--catalog", ExampleVoice(), "@hello", "-o"},
    };
    for (const std::vector<std::string>& writer : writers) {
        SCOPED_TRACE(writer[0]);
        std::vector<std::string> toFile = writer;
        // The three commands write to the same path in turn, so from the second on the file
        // already exists.
        toFile.insert(toFile.end(), {file, "--force"});
        ASSERT_EQ(RunTool(toFile).status, 0);
        std::vector<std::string> toStream = writer;
        toStream.push_back("-");
        const ToolRun run = RunTool(toStream);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == ReadText(file)) << run.out.size() << " bytes";
        // Standard error stays empty too: a successful run to a stream prints no notes there.
        EXPECT_EQ(run.err, "");
        // The tool runs in this process's working directory, so a "-" taken for a file name would
        // show up there.
        EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
    }
    // make-catalog's check report would mix with the catalogue there.
    const ToolRun mixed = RunTool({"make-catalog", listing, "-o", "-", "--check", ExampleVoice()});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("adlib make-catalog: -o - with --check"), std::string::npos) << mixed.err;
}

// A voice's folder given where a clip goes: the refusal says how to name
// the voice; a clip file's own path is named once.
TEST(ToolClipReferences, AVoiceGivenAsAClipSuggestsItsCatalogue) {
    const std::string voice = ExampleVoice();
    TempDir dir;
    const std::string out = (dir.path() / "f.wav").string();
    // Three commands that take clip references get the folder in the place of the first one. The
    // info command has no output file; the other two name one, which must not exist afterwards.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"say", voice, "@hello", "-o", out}, {"info", voice, "@hello"}, {"decode", voice, "-o", out}}) {
        SCOPED_TRACE(arguments[0]);
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 1);
        // The folder appears three times: as the reference that failed, in the reason and in the
        // suggested option, each time spelled as it was given.
        EXPECT_NE(run.err.find("adlib " + arguments[0] + ": " + voice + ": ADLIB_ERR_OPEN_FAILED: " + voice +
                               " is a directory; did you mean --catalog " + voice + "?"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    // A folder that holds no voice gets no such advice.
    const ToolRun plain = RunTool({"info", dir.str()});
    EXPECT_EQ(plain.err.find("--catalog"), std::string::npos) << plain.err;

    const std::string clip = voice + "/hello.wav";
    const ToolRun info = RunTool({"info", clip});
    EXPECT_EQ(info.status, 0) << info.err;
    // A clip given by its path heads the output with that path alone. Given through a catalogue,
    // as below, the line starts with the reference, then a colon and the path it was opened at.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), clip);
    const ToolRun named = RunTool({"info", "--catalog", voice, "@hello"});
    EXPECT_EQ(named.out.substr(0, named.out.find('\n')), "@hello: " + OpenedPath(voice, "hello.wav"));
}

}  // namespace
}  // namespace adlib_test
