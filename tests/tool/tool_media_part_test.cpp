// The media commands run in the tool's media part, a second program that
// `adlib` hands their command lines to: `adlib --help` lists every command
// all the same, the help and exit status of a media command are its own,
// and an `adlib` without its part says what is missing.
#include <filesystem>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

TEST(ToolMediaPart, HelpListsEveryCommand) {
    const ToolRun help = RunTool({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    for (const char* command : {"list", "resolve", "info", "decode", "check", "make-catalog", "conform", "report",
                                "build", "add", "remove", "help"})
        EXPECT_TRUE(Has(help.out, std::string("\n  ") + command + " ")) << command << " missing from\n" << help.out;
}

TEST(ToolMediaPart, MediaCommandsGiveTheirOwnHelpAndStatus) {
    if (!CommandBuilt("conform")) GTEST_SKIP() << "this build has no media part";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"build", "--help"}, {"help", "build"}}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "Usage: adlib build")) << run.out;
        EXPECT_TRUE(Has(run.out, "--jobs")) << run.out;
    }
    TempDir dir;
    const ToolRun missing =
        RunTool({"conform", (dir.path() / "none.wav").string(), "-o", (dir.path() / "o.wav").string()});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_TRUE(Has(missing.err, "adlib conform: ")) << missing.err;
    const ToolRun usage = RunTool({"conform"});
    EXPECT_EQ(usage.status, 2) << usage.err;
    EXPECT_TRUE(Has(usage.err, "adlib conform: INPUT is required")) << usage.err;
    // The media part's parse errors read as the tool's own.
    const struct {
        std::vector<std::string> arguments;
        const char* told;
    } slips[] = {
        {{"build", "m.tsv", "-o", "v", "--loudnes", "-20"}, "adlib build: --loudnes: no such option; did you mean --loudness?\n"},
        {{"build", "m.tsv", "-o", "v", "--alaw"}, "adlib build: --alaw: no such option; use --format alaw\n"},
        {{"add", "v", "take.wav", "--id", "3", "--gap", "5"}, "adlib add: --gap: no such option\n"},
    };
    for (const auto& slip : slips) {
        const ToolRun run = RunTool(slip.arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(Has(run.err, slip.told)) << run.err;
        EXPECT_TRUE(Has(run.err, "Run adlib help " + slip.arguments[0] + " for its options.")) << run.err;
    }
}

TEST(ToolMediaPart, ToolWithoutItsPartSaysWhatIsMissing) {
    if (!CommandBuilt("conform")) GTEST_SKIP() << "this build has no media part";
    // A copy of adlib alone, in a folder with no media part beside it.
    TempDir dir;
    const fs::path lone = dir.path() / "bin" / "adlib";
    fs::create_directories(lone.parent_path());
    fs::copy_file(ADLIB_TOOL_FILE, lone);
    const ToolRun run = RunProgram(lone.string(), {"conform", "a.wav", "-o", "b.wav"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "adlib conform: cannot start the media part of adlib, " +
                                 (dir.path() / "libexec" / "adlib" / "adlib-media").string()))
        << run.err;
    const ToolRun list = RunProgram(lone.string(), {"list", ExampleVoice()});
    EXPECT_EQ(list.status, 0) << "the plain commands need no media part: " << list.err;
}

// A build without the media libraries (the cross builds) knows every media
// command by its usual summary, and running one is a failed operation,
// not a usage error.
TEST(ToolMediaPart, BuildWithoutTheMediaLibrariesSaysWhatItLacks) {
    if (CommandBuilt("conform")) GTEST_SKIP() << "this build has the media part";
    const ToolRun help = RunTool({"--help"});
    EXPECT_TRUE(Has(help.out, "build a voice from a manifest of recordings (not in this build)")) << help.out;
    for (const char* command : {"conform", "report", "build", "add", "remove"}) {
        const ToolRun run = RunTool({command, "any", "-o", "arguments"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, std::string("adlib ") + command +
                               ": this build of adlib lacks the media libraries (libsndfile, libsoxr, libebur128, "
                               "libxxhash, libogg, libFLAC); build it where they are installed to use this command\n");
    }
}

}  // namespace
}  // namespace adlib_test
