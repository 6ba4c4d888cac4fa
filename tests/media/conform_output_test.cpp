// What `adlib conform -o` may lead to: a link is followed and kept, a FIFO
// or device is refused (a clip's header is written last, so it is never a
// stream), the tool's own files in a voice's folder are refused, and a
// killed run leaves the old clip or the new one and nothing that the next
// run keeps.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kill_loop.h"
#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

ToolRun Conform(const fs::path& output) {
    return RunTool({"conform", Recording("speech-like-44k.wav"), "-o", output.string(), "--force"});
}

TEST(ConformOutput, ALinkIsFollowedAndKept) {
    TempDir dir;
    ASSERT_EQ(Conform(dir.path() / "plain.wav").status, 0);
    fs::create_directory(dir.path() / "voice");
    std::ofstream(dir.path() / "voice" / "clip.wav", std::ios::binary) << "the old clip";
    fs::create_symlink("voice/clip.wav", dir.path() / "link.wav");
    const ToolRun run = Conform(dir.path() / "link.wav");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.wav"));
    EXPECT_EQ(ReadText(dir.path() / "voice" / "clip.wav"), ReadText(dir.path() / "plain.wav"));
    EXPECT_EQ(FolderEntries(dir.path() / "voice"), std::vector<std::string>{"clip.wav"});
}

TEST(ConformOutput, AFifoADeviceOrAVoicesOwnFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // A device of the test's own (the null device's numbers), never /dev/null.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((dir.path() / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    fs::create_directory(dir.path() / "voice");
    std::ofstream(dir.path() / "voice" / "audiocfg.dat", std::ios::binary) << std::string(2, '\0');
    struct Case {
        const char* output;
        const char* fault;
    };
    const Case cases[] = {{"fifo", ": is a FIFO; a clip is written as a file"},
                          {"null", ": is a character device; a clip is written as a file"},
                          {"voice/audiocfg.dat", ": it is the voice's catalogue"},
                          {"voice/.adlib-build-state", ": it is the voice's build state"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        if (std::string(c.output) == "null" && !root) continue;
        const fs::path output = dir.path() / c.output;
        const ToolRun run = Conform(output);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Has(run.err, output.string() + c.fault)) << run.err;
    }
    EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
    if (root) {
        EXPECT_TRUE(fs::is_character_file(dir.path() / "null"));
    }
    EXPECT_EQ(ReadText(dir.path() / "voice" / "audiocfg.dat"), std::string(2, '\0'));
    EXPECT_EQ(FolderEntries(dir.path() / "voice"), std::vector<std::string>{"audiocfg.dat"});
}

TEST(ConformOutput, AKilledRunLeavesTheOldClipOrTheNewOneAndNothingTheNextRunKeeps) {
    TempDir dir;
    const fs::path clips = dir.path() / "clips";
    fs::create_directory(clips);
    const fs::path clip = clips / "clip.wav";
    ASSERT_EQ(Conform(clip).status, 0);
    const std::string whole = ReadText(clip);
    std::ofstream(clip, std::ios::binary) << "the old clip";
    std::set<std::string> killed;
    KillAtRandomMoments({"conform", Recording("speech-like-44k.wav"), "-o", clip.string(), "--force"}, 20,
                        dir.path() / "killed.log", [&](pid_t pid) {
                            killed.insert(std::to_string(pid));
                            const std::string now = ReadText(clip);
                            EXPECT_TRUE(now == "the old clip" || now == whole) << now.size() << " bytes";
                            for (const std::string& left : Leftovers(clips)) {
                                const std::string pidPart = left.substr(left.find(".adlib-tmp-") + 11);
                                EXPECT_TRUE(killed.count(pidPart.substr(0, pidPart.find('-')))) << left;
                            }
                            EXPECT_EQ(FolderEntries(clips).size(), 1 + Leftovers(clips).size());
                        });
    // What a kill in the instant before the rename leaves, for certain: the
    // next run sweeps it, but not a running writer's file.
    const std::string ended = ".clip.wav.adlib-tmp-" + std::to_string(EndedProcessId()) + "-1";
    const std::string running = ".clip.wav.adlib-tmp-" + std::to_string(::getpid()) + "-1";
    for (const std::string& name : {ended, running}) std::ofstream(clips / name) << "half a clip";
    ASSERT_EQ(Conform(clip).status, 0);
    EXPECT_EQ(ReadText(clip), whole);
    EXPECT_EQ(FolderEntries(clips), (std::vector<std::string>{running, "clip.wav"}));
}

}  // namespace
}  // namespace adlib_test

#endif
