// Writes land only where they may: build, add and remove never write or
// delete over a recording, the manifest or the voice's own files, nor
// anywhere a link inside the voice leads outside it, and names that differ
// only in letter case are two files on POSIX.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "voice_fixture.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// Adds a folder beside the voice, holding one file, as the target for links placed inside the
// voice; each test that makes such a link checks afterwards that nothing reached it.
class VoicePaths : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        outside_ = dir_.path() / "outside";
        // DeleteFilesStaysInsideTheVoiceAndDeletesOnlyRegularFiles compares this text word for
        // word, so the two must change together.
        WriteText(outside_ / "keep.txt", "not a clip, and not the voice's");
    }

    fs::path outside_;
};

// Each manifest is refused before anything is written: the folder it would
// build into keeps every byte.
TEST_F(VoicePaths, BuildRefusesClipsOverWhatItReadsOrOutsideTheVoice) {
    fs::copy_file(recordings_ / "welcome.wav", recordings_ / "greeting.wav");
    fs::copy_file(recordings_ / "goodbye.wav", recordings_ / "hello.wav");
    fs::create_directories(voice_);
    // The target is relative to the folder holding the link, so it reaches outside_ only while
    // voice_ lies directly in dir_.path(). The expected message quotes it as written.
    fs::create_directory_symlink("../outside", voice_ / "link");
    // Through this link self\audiocfg.dat is the voice's own catalogue under another spelling,
    // which comparing the names alone would not show.
    fs::create_directory_symlink(".", voice_ / "self");
    const std::string welcome = (recordings_ / "welcome.wav").string();
    struct Case {
        const char* what;
        std::string manifestText;
        fs::path manifestFolder;
        fs::path output;
        std::string expected;
    } cases[] = {
        {"a recording made into another line's clip", "1\thello\tgreeting.wav\n2\thi\thello.wav\n", recordings_,
         recordings_, ":1: the clip file hello.wav is the recording on line 2"},
        {"the manifest as a clip", "1\ta\ttake.wav\tv.manifest\n", recordings_, recordings_,
         ":1: the clip file v.manifest is the manifest"},
        {"a link out of the voice", "1\tk\t" + welcome + "\tlink\\keep.txt\n", dir_.path(), voice_,
         "leads through the link " + (fs::canonical(voice_) / "link").string() + " (to ../outside) to "},
        {"the catalogue through self -> .", "1\tc\t" + welcome + "\tself\\audiocfg.dat\n", dir_.path(), voice_,
         "leads through the link " + (fs::canonical(voice_) / "self").string() + " (to .) to the voice's own file"},
    };
    // The manifest case names take.wav as its recording; it has to exist so that the clip file is
    // the only thing to refuse.
    fs::copy_file(recordings_ / "welcome.wav", recordings_ / "take.wav");
    for (const Case& c : cases) {
        // Written before the snapshots: the first two cases put the manifest into recordings_,
        // where it would otherwise count as a change made by the build.
        const fs::path manifest = WriteText(c.manifestFolder / "v.manifest", c.manifestText);
        const Tree recordings = TreeOf(recordings_), voice = TreeOf(voice_), outside = TreeOf(outside_);
        const ToolRun run = Build(manifest, c.output);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        EXPECT_TRUE(Has(run.err, c.expected)) << c.what << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "nothing built")) << c.what << "\n" << run.err;
        EXPECT_EQ(TreeOf(recordings_), recordings) << c.what;
        EXPECT_EQ(TreeOf(voice_), voice) << c.what;
        EXPECT_EQ(TreeOf(outside_), outside) << c.what;
        fs::remove(manifest);
    }
}

TEST_F(VoicePaths, AddRefusesALinkOutAndItsOwnRecordingAsTheClip) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    fs::create_directory_symlink(outside_, voice_ / "link");
    // No catalogue item names this file. The second case uses it as both recording and clip, the
    // third as a file in the way of a new clip.
    fs::copy_file(recordings_ / "welcome.wav", voice_ / "take.wav");
    // One snapshot, taken once the link and take.wav are in place, serves all the cases, because
    // each refusal has to leave both folders as they were.
    const Tree before = TreeOf(voice_), outside = TreeOf(outside_);
    const std::string welcome = (recordings_ / "welcome.wav").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{welcome, "--file", "link\\new.wav", "--replace"}, "leads through the link "},
        {{(voice_ / "take.wav").string(), "--file", "take.wav", "--replace"}, "is the clip's own file"},
        {{welcome, "--file", "take.wav"}, "exists and is no item's clip"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"add", voice_.string(), "--id", "9", "--name", "new"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 1) << c.expected;
        EXPECT_TRUE(Has(run.err, c.expected)) << run.err;
        EXPECT_EQ(TreeOf(voice_), before) << c.expected;
        EXPECT_EQ(TreeOf(outside_), outside) << c.expected;
    }
}

// remove --delete-files deletes regular files at a real location inside
// the voice, never through a link out of it or onto its own files.
TEST_F(VoicePaths, DeleteFilesStaysInsideTheVoiceAndDeletesOnlyRegularFiles) {
    // Also creates the voice folder itself, as this test builds no voice, so it has to come before
    // the links and files below.
    fs::create_directories(voice_ / "folder.wav");
    WriteText(voice_ / "plain.wav", "a clip");
    fs::create_directory_symlink("../outside", voice_ / "link");
    fs::create_directory_symlink(".", voice_ / "self");
    // This link stays inside the voice, yet following it would delete plain.wav, the clip of item
    // 5.
    fs::create_symlink("plain.wav", voice_ / "alias.wav");
    std::vector<AudioItemRecord> records = {
        MakeRecord(1, "out", "link\\keep.txt"), MakeRecord(2, "own", "self\\audiocfg.dat"),
        MakeRecord(3, "folder", "folder.wav"),  MakeRecord(4, "alias", "alias.wav"),
        MakeRecord(5, "kept", "plain.wav"),     MakeRecord(6, "same", "self\\plain.wav")};
    // The string is made from an iterator pair, so its length does not depend on a terminator and
    // zero bytes in the catalogue survive.
    WriteText(voice_ / "audiocfg.dat", [&] {
        const auto bytes = CatalogBytes({records});
        return std::string(bytes.begin(), bytes.end());
    }());
    // Item 5 is left out so that plain.wav stays in use. Status 0 is expected although files are
    // kept: a file that may not be deleted does not fail the removal of its item.
    const ToolRun run = RunTool({"remove", voice_.string(), "#1", "#2", "#3", "#4", "#6", "--delete-files"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(outside_ / "keep.txt"), "not a clip, and not the voice's");
    EXPECT_TRUE(Has(run.out, "kept link\\keep.txt: the file name \"link\\keep.txt\" leads through the link")) << run.out;
    EXPECT_TRUE(Has(run.out, "kept self\\audiocfg.dat: the file name \"self\\audiocfg.dat\" leads through the link"))
        << run.out;
    EXPECT_TRUE(fs::is_directory(voice_ / "folder.wav"));
    EXPECT_TRUE(fs::is_symlink(voice_ / "alias.wav"));
    EXPECT_TRUE(Has(run.out, "folder.wav: not a regular file")) << run.out;
    EXPECT_TRUE(Has(run.out, "alias.wav: a link, not a regular file")) << run.out;
    // self\plain.wav is plain.wav, which item 5 still plays.
    EXPECT_TRUE(Has(run.out, "kept self\\plain.wav: another item still plays it")) << run.out;
    EXPECT_EQ(ReadText(voice_ / "plain.wav"), "a clip");
    // All five named items leave the catalogue even where their files stay; records[4] is item 5,
    // which must come through unchanged.
    const std::vector<AudioItemRecord> left = LoadedRecords(voice_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(SameBytes(left[0], records[4]));
}

// On POSIX A.wav and a.wav are two files, and the library opens each.
TEST_F(VoicePaths, NamesThatDifferInLetterCaseAreTwoClips) {
    const fs::path manifest =
        WriteText(recordings_ / "case.manifest", "1\tupper\twelcome.wav\tA.wav\n2\tlower\tgoodbye.wav\ta.wav\n");
    const ToolRun run = Build(manifest, voice_);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, "converted 2 clips")) << run.out;
    EXPECT_TRUE(fs::exists(voice_ / "A.wav"));
    EXPECT_TRUE(fs::exists(voice_ / "a.wav"));
    // Existence would also hold if both names led to one file. Different sample counts show that
    // each item plays its own recording.
    const long upper = DeliveredSamples(voice_, "@upper"), lower = DeliveredSamples(voice_, "@lower");
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower, 0);
    EXPECT_NE(upper, lower);
    // Both clips must also be found current separately, so an unchanged second build converts
    // neither.
    EXPECT_TRUE(Has(Build(manifest, voice_).out, "nothing to convert"));
}

// A clip path at the library's limit (259 bytes behind the voice's folder
// as given) builds: the next version's longer folder name does not count.
TEST_F(VoicePaths, AClipPathAtTheLibrarysLimitBuilds) {
    // The 1 is the separator after the voice's folder. With a voice_ of 30 bytes, room is 228 and
    // the name below is 100 + 1 + 123 + 4 bytes, giving 30 + 1 + 228 = 259. voice_ may have at
    // most 153 bytes, or the unsigned count of n's wraps round.
    const std::size_t room = 259 - (voice_.string().size() + 1);
    // A subfolder shares out the length, so that no single component comes near the 255 bytes
    // Linux file systems commonly allow for a name.
    const std::string folder(100, 'f');
    const std::string fileName = folder + "\\" + std::string(room - folder.size() - 1 - 4, 'n') + ".wav";
    ASSERT_EQ(voice_.string().size() + 1 + fileName.size(), 259u);
    const fs::path manifest = WriteText(recordings_ / "long.manifest", "1\tlong\twelcome.wav\t" + fileName + "\n");
    const ToolRun run = Build(manifest, voice_);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // A successful build is not enough: the clip must also deliver samples when played from its
    // full-length path.
    EXPECT_GT(DeliveredSamples(voice_, "@long"), 0);
}

#endif

}  // namespace
}  // namespace adlib_test
