// A voice keeps the options it was built with: later builds and adds take
// them unless told otherwise, a build that would change clips says so and
// stops before it converts anything, and `add --replace` keeps every
// setting of the line it replaces (its words too) unless an option gives
// another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

const char kManifest[] =
    "1\twelcome\twelcome.wav\n"
    "2\tgoodbye\tgoodbye.wav\t\tloudness=-23\ttext=Goodbye for now\n"
    "3\twait\tprompts/wait.flac\tprompts\\wait.wav\ttext=Please wait\n";

class RecordedOptions : public RecordingsTest {
protected:
    // Every test starts from a voice whose record says --trim --loudness -20, with manifest_
    // naming the manifest it was built from.
    void SetUp() override {
        RecordingsTest::SetUp();
        BuildVoiceFrom("studio.manifest", kManifest, {"--trim", "--loudness", "-20"});
    }

    // Taken by value, so putting the command and the voice in front leaves the caller's table as
    // it was.
    ToolRun Add(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"add", voice_.string()});
        return RunTool(arguments);
    }
    // The manifest's line for an id, without its ending.
    std::string LineOf(int id) const {
        const std::string text = ReadText(manifest_);
        // The tab belongs to the prefix, so that id 2 does not match a line that begins with 21.
        const std::string start = std::to_string(id) + "\t";
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            // Without a final newline, end is npos and the count is huge; substr cuts it to the
            // rest of the text, and the loop stops after that line.
            const std::string line = text.substr(at, end - at);
            if (line.rfind(start, 0) == 0) return line;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        // Equals no expected line, so an id that is missing shows up in the failure message.
        return "(no line)";
    }
    // A later build without options finds every clip as the state says.
    void ExpectNothingToConvert() const {
        // This checks an add from the other side: if the line it wrote did not describe the clip
        // it made, the build would want to convert that clip again.
        const ToolRun again = Build(manifest_, voice_);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(Has(again.out, "nothing to convert")) << again.out << again.err;
    }
};

TEST_F(RecordedOptions, ABuildTakesThemAndOneThatWouldChangeClipsStopsFirst) {
    const std::string voice = voice_.string();
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string told;  // on standard output when it goes ahead, else standard error
    };
    // An option left out is filled in from the record, so --trim alone still means --loudness -20
    // and changes nothing. With --loudness -16, clips 1 and 3 change while clip 2 keeps its -23,
    // hence 2; trim, channel or dither touch all 3.
    const Case cases[] = {
        {{}, 0, "options as " + voice + " was built: --trim --loudness -20\nnothing to convert"},
        {{"--trim"}, 0, "nothing to convert"},
        {{"--no-trim", "--loudness", "off"},
         1,
         "adlib build: " + voice +
             " was built with --trim --loudness -20; this build asks for neither: 3 clips would change; "
             "pass --reconvert to go ahead\n"},
        // The line that sets its own loudness makes its clip alike under both.
        {{"--loudness", "-16"},
         1,
         voice + " was built with --trim --loudness -20; this build asks for --trim --loudness -16: 2 clips would "
                 "change; pass --reconvert"},
        {{"--channel", "left", "--dither"},
         1,
         "this build asks for --trim --loudness -20 --channel left --dither: 3 clips would change"},
        {{"--no-trim"}, 1, "this build asks for --loudness -20: 3 clips would change"},
    };
    // One tree serves all the cases: none may change the voice, whether it succeeds or stops, so
    // each starts from the same state.
    const Tree before = TreeOf(voice_);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& option : c.options) shown += " " + option;
        SCOPED_TRACE("build" + shown);
        const ToolRun run = Build(manifest_, voice_, c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Has(c.status == 0 ? run.out : run.err, c.told)) << run.out << run.err;
        // Progress lines such as "converted wait.wav" go to standard error, so this shows that no
        // clip was made before the build stopped.
        EXPECT_FALSE(Has(run.err, "converted")) << run.err;
        EXPECT_TRUE(TreeOf(voice_) == before);
    }

    // Told to, it goes ahead; the new options are the voice's from then on.
    ToolRun run = Build(manifest_, voice_, {"--loudness", "-16", "--reconvert"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "options: --trim --loudness -16 (--trim as " + voice + " was built)")) << run.out;
    // The same 2 clips that the refusal above counted for --loudness -16.
    EXPECT_TRUE(Has(run.out, "converted 2 clips")) << run.out;
    // No options are given here, so the -16 can only come from the record that the last build
    // renewed.
    run = Build(manifest_, voice_);
    EXPECT_TRUE(Has(run.out, "options as " + voice + " was built: --trim --loudness -16\nnothing to convert"))
        << run.out << run.err;
}

TEST_F(RecordedOptions, AnAddTakesThemAndItsLineSaysOnlyWhatDiffers) {
    ToolRun run = Add({"--id", "7", "--name", "thanks", (recordings_ / "goodbye.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "-20.0 LUFS after")) << run.out;
    EXPECT_TRUE(Has(run.out, "trim: cut")) << run.out;
    // The clip was trimmed and brought to -20 as the voice's options say, so the line needs no
    // settings, and no file name either, as thanks.wav is the default.
    EXPECT_EQ(LineOf(7), "7\tthanks\tgoodbye.wav");
    run = Add({"--id", "8", "--name", "plain", (recordings_ / "goodbye.wav").string(), "--no-trim", "--loudness",
               "off", "--text", "Plain"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Both settings are spelled out as off, since a later build would otherwise apply the voice's
    // --trim and -20 to this line. The empty fourth field keeps them from being read as a file
    // name.
    EXPECT_EQ(LineOf(8), "8\tplain\tgoodbye.wav\t\ttrim=off\tloudness=off\ttext=Plain");
    ExpectNothingToConvert();
}

TEST_F(RecordedOptions, ReplaceKeepsTheReplacedLinesSettingsAndFindsItByIdOrName) {
    const std::string take = (recordings_ / "welcome.wav").string();
    struct Case {
        std::vector<std::string> arguments;
        int id;
        std::string line;
    };
    // Only what an option gives changes. In the first case the source becomes welcome.wav while
    // the name, -23 and the words stay; with --loudness -18 --no-trim, -18 takes the place of -23
    // and trim=off is added. A file name equal to the default leaves the fourth field empty, and
    // the escape \x21 is written as the plain "!".
    const Case cases[] = {
        {{"--id", "2", take, "--replace"}, 2, "2\tgoodbye\twelcome.wav\t\tloudness=-23\ttext=Goodbye for now"},
        // Found letter case aside; the name given is the item's from then on.
        {{"--name", "WAIT", take, "--replace"}, 3, "3\tWAIT\twelcome.wav\tprompts\\wait.wav\ttext=Please wait"},
        {{"--id", "3", "--name", "wait", take, "--replace"}, 3,
         "3\twait\twelcome.wav\tprompts\\wait.wav\ttext=Please wait"},
        {{"--name", "goodbye", take, "--replace", "--text", "See you"}, 2,
         "2\tgoodbye\twelcome.wav\t\tloudness=-23\ttext=See you"},
        {{"--id", "2", take, "--replace", "--loudness", "-18", "--no-trim"}, 2,
         "2\tgoodbye\twelcome.wav\t\ttrim=off\tloudness=-18\ttext=Goodbye for now"},
        {{"--id", "3", take, "--replace", "--file", "wait.wav"}, 3, "3\twait\twelcome.wav\t\ttext=Please wait"},
        {{"--id", "1", take, "--replace", "--text", "Hello\\x21"}, 1, "1\twelcome\twelcome.wav\t\ttext=Hello!"},
    };
    const std::string before = ReadText(manifest_);
    // A copy of the built voice, so that each case can start afresh without another build.
    const fs::path pristine = dir_.path() / "pristine";
    fs::copy(voice_, pristine, fs::copy_options::recursive);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += " " + argument;
        SCOPED_TRACE("add" + shown);
        WriteText(manifest_, before);
        // The manifest and the voice go back together, because the state must match the manifest
        // for the last check of the loop to mean anything. The folder is removed first: fs::copy
        // without an overwrite option fails on files that exist, and clips of the previous case
        // would stay behind.
        fs::remove_all(voice_);
        fs::copy(pristine, voice_, fs::copy_options::recursive);
        const ToolRun run = Add(c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(LineOf(c.id), c.line);
        // Still 3 items: the old one was replaced, not joined by a new one.
        EXPECT_EQ(LoadedRecords(voice_).size(), 3u);
        ExpectNothingToConvert();
    }

    // What cannot name an item is refused before anything is written.
    WriteText(manifest_, before);
    // Taken after the loop, so it holds the voice as the last case left it; the refusals are
    // compared with that and not with the pristine copy.
    const Tree voice = TreeOf(voice_);
    // Status 2 is for a command line that is wrong by itself, such as --trim with --no-trim;
    // status 1 is for one that is well formed but names an item the voice lacks, such as id 99.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* told;
    } refusals[] = {
        {{"--id", "99", take, "--replace"}, 1,
         "adlib add: --id 99: no item has this id, so --replace has nothing to replace; give --name too"},
        {{"--name", "nobody", take, "--replace"}, 1, "--name nobody: no item has this name"},
        {{"--name", "thanks", take}, 2, "adlib add: a new item needs both --id and --name; --replace finds"},
        {{take, "--replace"}, 2, "give --id or --name (or both)"},
        {{"--id", "2", take, "--replace", "--trim", "--no-trim"}, 2, "--trim and --no-trim say the opposite"},
    };
    for (const auto& refusal : refusals) {
        const ToolRun run = Add(refusal.arguments);
        EXPECT_EQ(run.status, refusal.status) << run.err;
        EXPECT_TRUE(Has(run.err, refusal.told)) << run.err;
        // Checked after each refusal, so the manifest and the voice need no restoring between
        // them.
        EXPECT_EQ(ReadText(manifest_), before);
        EXPECT_TRUE(TreeOf(voice_) == voice);
    }
}

}  // namespace
}  // namespace adlib_test
