// adlib add and remove: one record in or out, every other record kept byte
// for byte, the old file kept as .adlib/audiocfg.dat.bak.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog_fixture.h"
#include "voice_fixture.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// Records with junk behind their NULs, which a rewrite must carry over.
AudioItemRecord JunkRecord(std::uint16_t id, const std::string& name, const std::string& fileName) {
    AudioItemRecord record = MakeRecord(id, name, fileName);
    // The fill starts one byte past the terminating NUL and runs to the end of the field, so for
    // "alpha" the junk begins at offset 6. The name must be shorter than the field, or the length
    // would wrap around.
    std::memset(record.name + name.size() + 1, 'J', sizeof record.name - name.size() - 1);
    // Twenty bytes are enough to show whether the bytes behind a file name survive; the rest of
    // the field stays as MakeRecord left it.
    std::memset(record.fileName + fileName.size() + 1, 'K', 20);
    return record;
}

// Each test gets a voice of three items over two clips, the second and third items sharing
// sub\b.wav, and compares the catalogue after a run of the tool with before_, the bytes it had at
// the start.
class VoiceEdit : public ::testing::Test {
protected:
    void SetUp() override {
        recordings_ = CopyRecordings(dir_);
        // 3200 bytes are 1600 samples of 16 bits, 100 ms at 16 kHz, which is just long enough not
        // to count as short.
        const Bytes samples(3200, 0x10);
        WriteWave(voiceDir_, "a.wav", CanonicalWave(PcmFormat(), samples));
        WriteWave(voiceDir_, "sub/b.wav", CanonicalWave(PcmFormat(), samples));
        original_ = {JunkRecord(1, "alpha", "a.wav"), JunkRecord(2, "beta", "sub\\b.wav"),
                     JunkRecord(3, "also-b", "sub\\b.wav")};
        WriteCatalog(voiceDir_, {original_});
        before_ = ReadFileBytes(catalog());
    }

    // The voice is a temporary folder of its own: the lock that edits take
    // beside it goes with it.
    void TearDown() override {
        // With an error code the removal does not throw, so a lock that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        fs::remove(voiceDir_.path().parent_path() / ("." + voiceDir_.path().filename().string() + ".adlib-lock"),
                   ignored);
    }

    fs::path catalog() const { return voiceDir_.path() / "audiocfg.dat"; }
    std::string voice() const { return voiceDir_.str(); }

    // The record at `index` of the file on disk, every byte.
    Bytes RecordBytes(const Bytes& file, std::size_t index) const {
        // A catalogue is a two-byte count followed by records of 290 bytes, so record 2 starts at
        // 2 + 2 * 290 = 582. Nothing here checks the range: tests assert the file's size before
        // they ask for a record.
        const auto at = file.begin() + 2 + static_cast<std::ptrdiff_t>(index * 290);
        return Bytes(at, at + 290);
    }
    Bytes RecordBytes(const AudioItemRecord& record) const {
        // Wrapping the record in a catalogue of one gives its bytes as they lie on disk, so it can
        // be compared with a record cut from a file.
        return RecordBytes(CatalogBytes({{record}}), 0);
    }

    TempDir dir_;       // the recordings
    TempDir voiceDir_;  // the voice
    fs::path recordings_;
    std::vector<AudioItemRecord> original_;
    Bytes before_;
};

TEST_F(VoiceEdit, AddAppendsAndKeepsEveryOtherRecord) {
    const ToolRun run = RunTool({"add", voice(), "--id", "7", "--name", "welcome", "--file", "greetings\\welcome.wav",
                                 (recordings_ / "welcome.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes after = ReadFileBytes(catalog());
    // Fatal, because the record comparisons below would read past the end of a shorter file.
    ASSERT_EQ(after.size(), 2u + 4 * 290);
    EXPECT_EQ(after[0], 4);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(RecordBytes(after, i), RecordBytes(before_, i)) << i;
    // The new record must match a plain one in full, so no junk from its neighbours may show up
    // behind its NULs.
    EXPECT_EQ(RecordBytes(after, 3), RecordBytes(MakeRecord(7, "welcome", "greetings\\welcome.wav")));
    EXPECT_EQ(ReadFileBytes(voiceDir_.path() / ".adlib" / "audiocfg.dat.bak"), before_);
    EXPECT_GT(DeliveredSamples(voiceDir_.path(), "@welcome"), 8000);
    EXPECT_EQ(RunTool({"check", voice()}).status, 0);
}

TEST_F(VoiceEdit, AddRefusesATakenIdNameOrFileWithoutReplace) {
    const std::string source = (recordings_ / "goodbye.wav").string();
    // Names clash whatever their case, and sub/b.wav clashes with the recorded sub\b.wav whichever
    // slash is used. 65536 is the first id too large for 16 bits.
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"--id", "2", "--name", "new"}, "item 1 (id 2, name \"beta\", file sub\\b.wav) has this id"},
        {{"--id", "9", "--name", "ALPHA"}, "item 0 (id 1, name \"alpha\", file a.wav) has this name"},
        {{"--id", "9", "--name", "new", "--file", "sub/b.wav"}, "the file sub/b.wav is item 1's clip"},
        {{"--id", "9", "--name", "new", "--file", "..\\up.wav"}, "has a \"..\" part"},
        {{"--id", "65536", "--name", "new"}, "the id 65536 is above 65535"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"add", voice(), source};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 1) << c.expected;
        EXPECT_TRUE(Has(run.err, c.expected)) << run.err;
        // A refusal has to come before anything is written: the catalogue is unchanged and there
        // is no backup either.
        EXPECT_EQ(ReadFileBytes(catalog()), before_) << c.expected;
        EXPECT_FALSE(fs::exists(voiceDir_.path() / ".adlib" / "audiocfg.dat.bak"));
    }
    // A stray file no item plays is not written over either.
    WriteText(voiceDir_.path() / "stray.wav", "keep me");
    // Without --file the clip is named after the item, here stray.wav. The id and the name are
    // both free, so only the file on disk stands in the way.
    const ToolRun stray = RunTool({"add", voice(), source, "--id", "9", "--name", "stray"});
    EXPECT_EQ(stray.status, 1);
    EXPECT_EQ(ReadText(voiceDir_.path() / "stray.wav"), "keep me");
}

TEST_F(VoiceEdit, ReplaceTakesThePlaceOfTheItemsWithThatIdOrName) {
    // Id 2 belongs to beta and the name to alpha, so one new record replaces two items and three
    // records become two. It may write over a.wav because the item that played it is being
    // replaced.
    const ToolRun run = RunTool({"add", voice(), (recordings_ / "goodbye.wav").string(), "--id", "2", "--name",
                                 "Alpha", "--file", "a.wav", "--replace"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "replaced item 0 (id 1, name \"alpha\", file a.wav)")) << run.out;
    EXPECT_TRUE(Has(run.out, "replaced item 1 (id 2, name \"beta\", file sub\\b.wav)")) << run.out;
    const Bytes after = ReadFileBytes(catalog());
    ASSERT_EQ(after.size(), 2u + 2 * 290);
    // The new record stands where the first replaced item stood, ahead of the untouched third one.
    EXPECT_EQ(RecordBytes(after, 0), RecordBytes(MakeRecord(2, "Alpha", "a.wav")));
    EXPECT_EQ(RecordBytes(after, 1), RecordBytes(before_, 2));
    EXPECT_EQ(ReadFileBytes(voiceDir_.path() / ".adlib" / "audiocfg.dat.bak"), before_);
    EXPECT_GT(DeliveredSamples(voiceDir_.path(), "#2"), 8000);  // goodbye, no longer 1600 samples
}

TEST_F(VoiceEdit, RemoveByNameIdOrFileKeepsTheRest) {
    ToolRun run = RunTool({"remove", voice(), "@ALPHA"});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes after = ReadFileBytes(catalog());
    ASSERT_EQ(after.size(), 2u + 2 * 290);
    EXPECT_EQ(RecordBytes(after, 0), RecordBytes(before_, 1));
    EXPECT_EQ(RecordBytes(after, 1), RecordBytes(before_, 2));
    EXPECT_EQ(ReadFileBytes(voiceDir_.path() / ".adlib" / "audiocfg.dat.bak"), before_);
    // Without --delete-files only the record goes; the clip stays on disk.
    EXPECT_TRUE(fs::exists(voiceDir_.path() / "a.wav"));

    // A file name removes every item that plays it.
    run = RunTool({"remove", voice(), "sub/b.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Both remaining items played that clip, so what is left is a count of zero and no records.
    EXPECT_EQ(ReadFileBytes(catalog()), Bytes({0, 0}));
}

// Names and file names with bytes outside printable ASCII are given as
// `list` shows them.
TEST_F(VoiceEdit, ReferencesTakeEscapedBytesAsListShowsThem) {
    const std::string source = (recordings_ / "goodbye.wav").string();
    // The doubled backslash hands the tool the four characters \xE9, which it turns into the
    // single byte 0xE9.
    ASSERT_EQ(RunTool({"add", voice(), source, "--id", "10", "--name", "caf\\xE9"}).status, 0);
    ASSERT_EQ(RunTool({"add", voice(), source, "--id", "11", "--name", "na\\xEFve"}).status, 0);
    const ToolRun listed = RunTool({"list", voice(), "--format", "tsv"});
    EXPECT_TRUE(Has(listed.out, "10\tcaf\\xE9\tcaf\\xE9.wav\n")) << listed.out;
    // Here the compiler reads the escape, so this looks for the byte itself in the file name on
    // disk.
    EXPECT_TRUE(fs::exists(voiceDir_.path() / "caf\xE9.wav"));

    // One item is given by name, in other letter case, and one by file name. Both are reported
    // under their positions before the removal, 3 and 4.
    const ToolRun run = RunTool({"remove", voice(), "@CAF\\xE9", "na\\xEFve.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "removed item 3 (id 10, name \"caf\\xE9\", file caf\\xE9.wav)")) << run.out;
    EXPECT_TRUE(Has(run.out, "removed item 4 (id 11")) << run.out;
    EXPECT_EQ(ReadFileBytes(catalog()), before_);
}

TEST_F(VoiceEdit, RemoveOfAnUnknownReferenceRemovesNothing) {
    // #1 is a good reference, yet its item must stay: one bad reference stops the whole removal,
    // and each bad one is reported in the same run. The last would match alpha if it were cut at
    // the NUL.
    const ToolRun run = RunTool({"remove", voice(), "#1", "@nobody", "#x1", "nothing.wav", "@alpha\\x00x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "@nobody: no catalogue item is named \"nobody\"")) << run.err;
    EXPECT_TRUE(Has(run.err, "#x1: \"#x1\" is no id")) << run.err;
    EXPECT_TRUE(Has(run.err, "nothing.wav: no catalogue item has the file name nothing.wav")) << run.err;
    EXPECT_TRUE(Has(run.err, "@alpha\\x00x: no name or file name holds \\x00")) << run.err;
    EXPECT_EQ(ReadFileBytes(catalog()), before_);
    EXPECT_FALSE(fs::exists(voiceDir_.path() / ".adlib" / "audiocfg.dat.bak"));
}

TEST_F(VoiceEdit, DeleteFilesDeletesOnlyClipsNoItemStillPlays) {
    // Item 1 is the only user of a.wav, while item 2 shares its clip with item 3, which stays.
    const ToolRun run = RunTool({"remove", voice(), "#1", "#2", "--delete-files"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(voiceDir_.path() / "a.wav"));
    EXPECT_TRUE(fs::exists(voiceDir_.path() / "sub" / "b.wav"));  // item "also-b" still plays it
    EXPECT_TRUE(Has(run.out, "kept sub\\b.wav: another item still plays it")) << run.out;

    // A catalogue naming a file outside the voice: the record goes, the
    // file stays.
    TempDir elsewhere;
    const fs::path outside = WriteText(elsewhere.path() / "precious.wav", "x");
    // This replaces the whole catalogue with one item whose path climbs out of the voice's folder
    // and down into the other temporary folder.
    WriteCatalog(voiceDir_, {{MakeRecord(5, "far", "..\\" + elsewhere.path().filename().string() + "\\precious.wav")}});
    const ToolRun far = RunTool({"remove", voice(), "@far", "--delete-files"});
    // Keeping the outside file is not an error: the removal itself succeeds and the output says
    // why the file was kept.
    ASSERT_EQ(far.status, 0) << far.err;
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(Has(far.out, "it lies outside the voice's folder")) << far.out;
}

}  // namespace
}  // namespace adlib_test
