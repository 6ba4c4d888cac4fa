// A voice edited by root (sudo adlib add) stays its owner's: every file
// and folder of the next version belongs to the owner of what it
// replaces, and a file that replaces one keeps its mode, so that the
// owner's own next edit can replace the voice again.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// The entries of `folder` (itself included) that `user` and `group` do
// not own, one a line.
std::string NotOwnedBy(const fs::path& folder, uid_t user, gid_t group) {
    std::string text;
    const auto look = [&](const fs::path& path) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0) return;
        if (status.st_uid != user || status.st_gid != group)
            text += path.lexically_relative(folder).string() + " " + std::to_string(status.st_uid) + ":" +
                    std::to_string(status.st_gid) + "\n";
    };
    look(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) look(entry.path());
    return text;
}

class VoiceOwner : public BuiltVoiceTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to edit a voice another user owns";
        BuiltVoiceTest::SetUp();
    }
};

TEST_F(VoiceOwner, EveryWriterLeavesTheVoiceToItsOwner) {
    const uid_t owner = 4321;
    const gid_t group = 4322;
    ASSERT_EQ(Shell("chown -R " + std::to_string(owner) + ":" + std::to_string(group) + " " + Quoted(voice_)), 0);
    fs::permissions(voice_ / "audiocfg.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string source = (recordings_ / "goodbye.wav").string();
    const std::vector<std::vector<std::string>> writers = {
        {"add", voice_.string(), source, "--id", "9", "--name", "nine", "--file", "new\\nine.wav"},
        {"remove", voice_.string(), "@welcome", "--delete-files"},
        {"build", manifest_.string(), "-o", voice_.string(), "--trim", "--reconvert"},
    };
    for (const std::vector<std::string>& writer : writers) {
        const ToolRun run = RunTool(writer);
        ASSERT_EQ(run.status, 0) << writer[0] << ": " << run.err;
        EXPECT_EQ(NotOwnedBy(voice_, owner, group), "") << writer[0];
        struct stat catalogue;
        ASSERT_EQ(::stat((voice_ / "audiocfg.dat").c_str(), &catalogue), 0);
        EXPECT_EQ(catalogue.st_mode & 0777, 0640u) << writer[0];
    }
}

#endif

}  // namespace
}  // namespace adlib_test
