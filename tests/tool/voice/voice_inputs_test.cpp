// build, add, remove and conform on inputs that are not files: a manifest,
// a recording or a catalogue that is a directory, a FIFO or a device ends
// in a message at once, with nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// Long enough for a sanitizer build on a busy machine; a FIFO held the
// tool for ever before it was refused.
constexpr int kSeconds = 30;

fs::path MakeFifo(const fs::path& file) {
    EXPECT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
    return file;
}

TEST(VoiceInputs, AManifestThatIsNoFileOrTooLargeIsRefused) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink("/dev/null", dir.path() / "device");
    dir.Write("huge", {});
    fs::resize_file(dir.path() / "huge", (std::uintmax_t{64} << 20) + 1);
    struct Case {
        fs::path manifest;
        const char* why;
    };
    for (const Case& c : {Case{dir.path() / "folder", "it is a directory, not a file"},
                          Case{MakeFifo(dir.path() / "fifo"), "it is a FIFO, not a file"},
                          Case{dir.path() / "device", "it is a device, not a file"},
                          Case{dir.path() / "huge", "it holds 67108865 bytes; a manifest may hold at most 67108864"}}) {
        SCOPED_TRACE(c.manifest.string());
        const fs::path voice = dir.path() / "voice";
        const ToolRun run = RunToolWithin(kSeconds, {"build", c.manifest.string(), "-o", voice.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Has(run.err, c.manifest.string() + ": cannot read the manifest: " + c.why)) << run.err;
        EXPECT_FALSE(fs::exists(voice));
    }
}

TEST(VoiceInputs, AFifoAsRecordingIsRefused) {
    TempDir dir;
    const fs::path recordings = CopyRecordings(dir);
    const fs::path fifo = MakeFifo(recordings / "fifo.wav");

    const ToolRun conform = RunToolWithin(kSeconds, {"conform", fifo.string(), "-o", (dir.path() / "out.wav").string()});
    EXPECT_EQ(conform.status, 1) << conform.err;
    EXPECT_TRUE(Has(conform.err, "is a FIFO, not a recording")) << conform.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.wav"));

}

// add and remove read the catalogue themselves to rewrite it.
TEST(VoiceInputs, AVoiceWhoseCatalogueIsAFifoIsNotEdited) {
    TempDir dir;
    const fs::path recordings = CopyRecordings(dir);
    TempDir voice;
    MakeFifo(voice.path() / "audiocfg.dat");
    const ToolRun add = RunToolWithin(kSeconds, {"add", voice.str(), "--id", "7", "--name", "welcome",
                                                 (recordings / "welcome.wav").string()});
    EXPECT_EQ(add.status, 1) << add.err;
    EXPECT_TRUE(Has(add.err, "FIFO")) << add.err;
    const ToolRun remove = RunToolWithin(kSeconds, {"remove", voice.str(), "#7"});
    EXPECT_EQ(remove.status, 1) << remove.err;
    EXPECT_TRUE(Has(remove.err, "FIFO")) << remove.err;
    EXPECT_EQ(fs::status(voice.path() / "audiocfg.dat").type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace adlib_test
