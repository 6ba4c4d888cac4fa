// One source of truth: `add` and `remove` on a voice built from a manifest
// edit the manifest too, so the next build keeps their work; a catalogue
// edited another way stops the next build before it undoes the edit.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// CR LF lines, a comment, a blank line, a setting and no line feed at the
// end: every byte of it must survive an edit of another line.
const std::string kManifest = "# studio takes\r\n"
                              "1\twelcome\twelcome.wav\r\n"
                              "\r\n"
                              "2\tgoodbye\tgoodbye.wav\r\n"
                              "3\twait\tprompts/wait.flac\tprompts\\wait.wav\ttext=Please wait\r\n"
                              "4\tsorry\tprompts/sorry.wav";

class VoiceManifestEdit : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        BuildVoiceFrom("studio.manifest", kManifest, {"--trim"});
    }

    ToolRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, voice_.string());
        return RunTool(arguments);
    }
    std::string Source(const char* name) const { return (recordings_ / name).string(); }
};

TEST_F(VoiceManifestEdit, AddAndRemoveEditTheManifestAndTheNextBuildKeepsTheirWork) {
    // Appended, with the settings where add differs from the build (no
    // --trim, a loudness), in the file's own line endings.
    ToolRun run =
        Run({"add", "--id", "7", "--name", "thanks", Source("goodbye.wav"), "--no-trim", "--loudness", "-20.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "edited " + manifest_.string() + ": appended a line (the old one is studio.manifest.bak)"))
        << run.out;
    const std::string appended = kManifest + "\r\n7\tthanks\tgoodbye.wav\t\ttrim=off\tloudness=-20.5\r\n";
    EXPECT_EQ(ReadText(manifest_), appended);
    EXPECT_EQ(ReadText(recordings_ / "studio.manifest.bak"), kManifest);

    run = Run({"remove", "@WAIT"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "removed line 5")) << run.out;
    std::string edited = appended;
    edited.erase(edited.find("3\twait"), edited.find("4\tsorry") - edited.find("3\twait"));
    EXPECT_EQ(ReadText(manifest_), edited);
    EXPECT_EQ(ReadText(recordings_ / "studio.manifest.bak"), appended);

    // --replace takes the replaced item's line.
    run = Run({"add", "--id", "2", "--name", "goodbye", Source("prompts/sorry.wav"), "--trim", "--replace"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string replaced = edited.replace(edited.find("2\tgoodbye\tgoodbye.wav"), 21,
                                                "2\tgoodbye\tprompts/sorry.wav");
    EXPECT_EQ(ReadText(manifest_), replaced);

    // The next build finds the catalogue and the clips as it would write
    // them; and made again, the clips are what add made: the lines say how.
    const auto catalog = ReadFileBytes(voice_ / "audiocfg.dat");
    const auto thanks = ReadFileBytes(voice_ / "thanks.wav");
    const auto goodbye = ReadFileBytes(voice_ / "goodbye.wav");
    run = Build(manifest_, voice_, {"--trim"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, "nothing to convert: all 4 clips are up to date")) << run.out;
    EXPECT_TRUE(Has(run.out, "audiocfg.dat unchanged: 4 items")) << run.out;
    fs::remove(voice_ / "thanks.wav");
    fs::remove(voice_ / "goodbye.wav");
    run = Build(manifest_, voice_, {"--trim"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, "converted 2 clips")) << run.out;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalog);
    EXPECT_EQ(ReadFileBytes(voice_ / "thanks.wav"), thanks);
    EXPECT_EQ(ReadFileBytes(voice_ / "goodbye.wav"), goodbye);
}

TEST_F(VoiceManifestEdit, EditsTheManifestLacksStopTheNextBuild) {
    ASSERT_EQ(Run({"add", "--id", "8", "--name", "extra", Source("welcome.wav"), "--no-manifest"}).status, 0);
    ASSERT_EQ(Run({"remove", "#4", "--no-manifest"}).status, 0);
    EXPECT_EQ(ReadText(manifest_), kManifest);
    EXPECT_FALSE(fs::exists(recordings_ / "studio.manifest.bak"));

    const auto catalog = ReadFileBytes(voice_ / "audiocfg.dat");
    const std::string state = ReadText(voice_ / ".adlib" / "build-state");
    fs::remove(voice_ / "welcome.wav");  // a build that went on would make it again
    ToolRun run = Build(manifest_, voice_, {"--trim"});
    EXPECT_EQ(run.status, 1);
    const std::string at = "adlib build: ";
    EXPECT_TRUE(Has(run.err, at + (voice_ / "audiocfg.dat").string() +
                                 " was changed since the last build wrote it, and this build would undo that:\n"))
        << run.err;
    EXPECT_TRUE(Has(run.err, at + "  item 3 (id 8, name \"extra\", file extra.wav) was added since; the manifest "
                                  "lacks it\n"))
        << run.err;
    EXPECT_TRUE(Has(run.err, at + "  id 4, name \"sorry\", file sorry.wav was removed since; the manifest "
                                  "still has it\n"))
        << run.err;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalog);
    EXPECT_EQ(ReadText(voice_ / ".adlib" / "build-state"), state);
    EXPECT_FALSE(fs::exists(voice_ / "welcome.wav"));

    // The manifest brought in line with one edit still leaves the other.
    WriteText(manifest_, kManifest + "\r\n8\textra\twelcome.wav\t\ttrim=off\r\n");
    run = Build(manifest_, voice_, {"--trim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Has(run.err, "extra")) << run.err;
    EXPECT_TRUE(Has(run.err, "id 4, name \"sorry\"")) << run.err;

    run = Build(manifest_, voice_, {"--trim", "--discard-edits"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "adlib build: warning: " + (voice_ / "audiocfg.dat").string() +
                                 " was changed since the last build wrote it, and this build undoes that "
                                 "(--discard-edits):\nadlib build:   id 4, name \"sorry\""))
        << run.err;
    EXPECT_EQ(LoadedRecords(voice_).size(), 5u);
    EXPECT_EQ(Build(manifest_, voice_, {"--trim"}).status, 0);
}

// A catalogue the build cannot read is one it cannot compare: it stops,
// unless told to write over it.
TEST_F(VoiceManifestEdit, AnUnreadableCatalogueStopsTheBuildUnlessItsEditsAreDiscarded) {
    const fs::path catalog = voice_ / "audiocfg.dat";
    fs::resize_file(catalog, (std::uintmax_t{64} << 20) + 1);  // one byte over a catalogue's limit; sparse
    const std::string cause = "cannot read " + catalog.string() + ": it holds 67108865 bytes; a catalogue may hold "
                              "at most 67108864 bytes (64 MiB)";
    ToolRun run = Build(manifest_, voice_, {"--trim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "adlib build: " + cause + "; --discard-edits builds over it\n");
    EXPECT_EQ(fs::file_size(catalog), (std::uintmax_t{64} << 20) + 1);

    run = Build(manifest_, voice_, {"--trim", "--discard-edits"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "adlib build: warning: " + cause + "; building over it\n")) << run.err;
    EXPECT_EQ(LoadedRecords(voice_).size(), 4u);
}

TEST_F(VoiceManifestEdit, AManifestThatIsGoneStopsAddUnlessTold) {
    fs::rename(manifest_, recordings_ / "moved.manifest");
    const auto catalog = ReadFileBytes(voice_ / "audiocfg.dat");
    ToolRun run = Run({"add", "--id", "8", "--name", "extra", Source("welcome.wav")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, manifest_.string() + ": the voice was built from this manifest, which is no longer "
                                                  "there; --no-manifest edits the catalogue alone"))
        << run.err;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalog);
    EXPECT_FALSE(fs::exists(voice_ / "extra.wav"));
    EXPECT_FALSE(fs::exists(manifest_));

    run = Run({"remove", "@welcome"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalog);
    EXPECT_EQ(Run({"add", "--id", "8", "--name", "extra", Source("welcome.wav"), "--no-manifest"}).status, 0);
}

// A catalogue made some other way, with no build state to say what a build
// wrote: the build stops rather than drop its items.
// Takes kept inside the voice's folder, beside their clips: an add never
// writes its clip over a recording the manifest names, not even with
// --replace, whether or not it edits the manifest.
class VoiceManifestEditRecordingsInside : public RecordingsTest {};

TEST_F(VoiceManifestEditRecordingsInside, AnAddNeverWritesOverARecordingOfTheManifest) {
    fs::create_directories(voice_ / "takes");
    fs::copy_file(recordings_ / "welcome.wav", voice_ / "takes" / "a1.wav");
    fs::copy_file(recordings_ / "goodbye.wav", voice_ / "takes" / "a2.wav");
    const fs::path manifest =
        WriteText(voice_ / "takes.manifest", "1\tone\ttakes/a1.wav\tone.wav\n2\ttwo\ttakes/a2.wav\ttwo.wav\n");
    ASSERT_EQ(Build(manifest, voice_).status, 0);
    const std::string take = ReadText(voice_ / "takes" / "a2.wav");
    const std::string listed = ReadText(manifest);
    const std::vector<std::vector<std::string>> edits = {
        {"--file", "takes\\a2.wav", "--replace"},
        {"--file", "takes/a2.wav", "--replace", "--no-manifest"},
        {"--file", "takes.manifest", "--replace"},
    };
    for (const std::vector<std::string>& more : edits) {
        std::vector<std::string> add = {"add", voice_.string(), (recordings_ / "prompts" / "sorry.wav").string(),
                                        "--id", "3", "--name", "three"};
        add.insert(add.end(), more.begin(), more.end());
        const ToolRun run = RunTool(add);
        EXPECT_EQ(run.status, 1) << more[1];
        EXPECT_TRUE(Has(run.err, "add never writes over what the voice is built from")) << run.err;
        EXPECT_EQ(ReadText(voice_ / "takes" / "a2.wav"), take) << more[1];
        EXPECT_EQ(ReadText(manifest), listed) << more[1];
        EXPECT_EQ(LoadedRecords(voice_).size(), 2u);
    }
}

class VoiceManifestEditWithoutRecord : public RecordingsTest {};

TEST_F(VoiceManifestEditWithoutRecord, ABuildOverAnotherCataloguesItemsStops) {
    fs::create_directory(voice_);
    const fs::path listing = WriteText(dir_.path() / "hand.tsv", "9\tkeep\tkeep.wav\n1\twelcome\twelcome.wav\n");
    ASSERT_EQ(RunTool({"make-catalog", listing.string(), "-o", voice_.string()}).status, 0);
    const auto catalog = ReadFileBytes(voice_ / "audiocfg.dat");

    ToolRun run = Build(manifest_, voice_);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, (voice_ / "audiocfg.dat").string() + " was not written by a build of this voice (there is "
                                                                "no record of it), and this build would drop:\n"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "  item 0 (id 9, name \"keep\", file keep.wav) is not in the manifest\n")) << run.err;
    EXPECT_FALSE(Has(run.err, "welcome")) << run.err;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalog);

    run = Build(manifest_, voice_, {"--discard-edits"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LoadedRecords(voice_).size(), 6u);
}

}  // namespace
}  // namespace adlib_test
