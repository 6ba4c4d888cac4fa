// Inputs that are not files: a directory, a FIFO or a device named as a
// listing, a catalogue or a clip ends in a message at once, and a listing
// over the size limit is refused before it is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "tool_runner.h"

namespace adlib_test {
namespace {

#if !defined(_WIN32)

// Long enough for a sanitizer build on a busy machine; a FIFO held the
// tool for ever before it was refused.
constexpr int kSeconds = 30;

struct NotAFile {
    const char* what;
    std::string path;
    const char* kind;
};

// A directory, a FIFO with no writer, a device, and a file one byte over
// the limit (sparse, so it takes no disk).
std::vector<NotAFile> NonFiles(const TempDir& dir) {
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.path() / "device");
    dir.Write("huge", {});
    std::filesystem::resize_file(dir.path() / "huge", (std::uintmax_t{64} << 20) + 1);
    return {{"Directory", (dir.path() / "folder").string(), "it is a directory, not a file"},
            {"Fifo", (dir.path() / "fifo").string(), "it is a FIFO, not a file"},
            {"Device", (dir.path() / "device").string(), "it is a device, not a file"},
            {"TooLarge", (dir.path() / "huge").string(),
             "it holds 67108865 bytes; a listing may hold at most 67108864 bytes (64 MiB)"}};
}

TEST(ToolInputs, AListingThatIsNoFileOrTooLargeIsRefusedAndNothingIsWritten) {
    TempDir dir;
    for (const NotAFile& input : NonFiles(dir)) {
        SCOPED_TRACE(input.what);
        const std::string output = (dir.path() / "audiocfg.dat").string();
        const ToolRun run = RunToolWithin(kSeconds, {"make-catalog", input.path, "-o", output});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Has(run.err, input.path + ": cannot read the listing: " + input.kind)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The library refuses them (ADLIB_ERR_OPEN_FAILED); the tool says what the
// file is.
TEST(ToolInputs, ACatalogueOrClipThatIsNoFileIsNamedForWhatItIs) {
    TempDir dir;
    for (const NotAFile& input : NonFiles(dir)) {
        if (std::string(input.what) == "TooLarge") continue;
        SCOPED_TRACE(input.what);
        TempDir voice;
        std::filesystem::create_symlink(input.path, voice.path() / "audiocfg.dat");
        const ToolRun check = RunToolWithin(kSeconds, {"check", voice.str()});
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_TRUE(Has(check.err, "ADLIB_ERR_OPEN_FAILED: cannot open " + (voice.path() / "audiocfg.dat").string() +
                                       ": " + input.kind))
            << check.err;

        const ToolRun info = RunToolWithin(kSeconds, {"info", "\\\\" + input.path});
        EXPECT_EQ(info.status, 1) << info.err;
        EXPECT_TRUE(Has(info.err, "ADLIB_ERR_OPEN_FAILED: " + input.path + " is a")) << info.err;
    }
}

#endif

// Standard input has no size to look at first: a listing there is read up
// to the limit and refused once it passes it.
TEST(ToolInputs, AListingOnStandardInputOverTheLimitIsRefused) {
    TempDir dir;
    const std::string output = (dir.path() / "audiocfg.dat").string();
    const ToolRun run = RunTool({"make-catalog", "-", "-o", output}, std::string((std::size_t{64} << 20) + 1, '#'));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "-: cannot read the listing: it holds more than 67108864 bytes; a listing may hold at "
                             "most 67108864 bytes (64 MiB)"))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace adlib_test
