// The writers of a voice in the moments between their steps, each made to
// happen every time by holding the tool at one system call: a build takes
// the voice's lock before it reads the manifest, and an add or remove
// killed just after its swap still gets its manifest edited, by the next
// writer of the voice.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <linux/fs.h>
#endif

#include <functional>
#include <string>
#include <vector>

#include "voice_fixture.h"

#if defined(__linux__)
#include "system_call_stop.h"
#endif

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if defined(__linux__)

bool IsLock(const SystemCall& call) { return call.number == SYS_flock; }
bool IsSwap(const SystemCall& call) {
    return call.number == SYS_renameat2 && call.arguments[4] == RENAME_EXCHANGE;
}

class StoppedWriter : public BuiltVoiceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BuiltVoiceTest::SetUp());
        before_ = ReadText(manifest_);
    }

    std::string before_;
};

TEST_F(StoppedWriter, ABuildReadsTheManifestOnceItHoldsTheLock) {
    // The build is held just before it takes the lock while an add runs to
    // its end; the build then builds the manifest as the add left it.
    ToolRun add;
    const StoppedRun build = RunHeldAt(
        {"build", manifest_.string(), "-o", voice_.string()}, dir_.path() / "build", IsLock, true,
        [&] { add = RunTool({"add", voice_.string(), (recordings_ / "welcome.wav").string(), "--id", "9", "--name", "nine"}); },
        AfterStop::GoOn);
    if (!build.traced) GTEST_SKIP() << "the system allows no tracing here";
    ASSERT_TRUE(build.stopped);
    ASSERT_EQ(add.status, 0) << add.err;
    ASSERT_TRUE(WIFEXITED(build.status) && WEXITSTATUS(build.status) == 0) << build.err;
    EXPECT_TRUE(Has(build.out, ": 7 items\n")) << build.out;
    EXPECT_EQ(LoadedRecords(voice_).size(), 7u);
    EXPECT_GT(DeliveredSamples(voice_, "@nine"), 0);
}

TEST_F(StoppedWriter, AnEditKilledJustAfterItsSwapHasTheManifestEditedByTheNextWriter) {
    const long welcome = DeliveredSamples(voice_, "@welcome");
    const long goodbye = DeliveredSamples(voice_, "@goodbye");
    ASSERT_NE(welcome, goodbye);
    struct Case {
        const char* name;
        std::vector<std::string> edit;
        std::vector<std::string> next;  // the next writer, given the voice and then the recordings' folder
        std::function<void(const std::string& manifest)> expect;
    };
    const std::string source = (recordings_ / "welcome.wav").string();
    const std::vector<Case> cases = {
        // The same id, name and file from another recording: the next build
        // must keep the add's clip rather than convert the old recording.
        {"add --replace, then build",
         {"add", voice_.string(), source, "--id", "2", "--name", "goodbye", "--replace"},
         {"build", manifest_.string(), "-o", voice_.string()},
         [&](const std::string& manifest) {
             EXPECT_TRUE(Has(manifest, "2\tgoodbye\twelcome.wav\n")) << manifest;
             EXPECT_EQ(DeliveredSamples(voice_, "@goodbye"), welcome);
         }},
        {"remove, then add",
         {"remove", voice_.string(), "@goodbye"},
         {"add", voice_.string(), source, "--id", "9", "--name", "nine"},
         [&](const std::string& manifest) {
             EXPECT_FALSE(Has(manifest, "goodbye")) << manifest;
             EXPECT_TRUE(Has(manifest, "9\tnine\twelcome.wav\n")) << manifest;
             EXPECT_EQ(DeliveredSamples(voice_, "@goodbye"), -1);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(voice_);
        WriteText(manifest_, before_);
        ASSERT_EQ(Build(manifest_, voice_).status, 0);
        const StoppedRun killed = RunHeldAt(test.edit, dir_.path() / "edit", IsSwap, false, [] {}, AfterStop::Kill);
        if (!killed.traced) GTEST_SKIP() << "the system allows no tracing here";
        ASSERT_TRUE(killed.stopped) << killed.err;
        ASSERT_TRUE(WIFSIGNALED(killed.status));
        // The new version is in place; the manifest waits for its edit.
        EXPECT_EQ(ReadText(manifest_), before_);
        const ToolRun next = RunTool(test.next);
        ASSERT_EQ(next.status, 0) << next.err;
        const std::string after = ReadText(manifest_);
        test.expect(after);
        if (test.next[0] == "build") {
            EXPECT_EQ(ReadText(recordings_ / "voice.manifest.bak"), before_);
        }
        EXPECT_FALSE(fs::exists(voice_ / ".adlib" / "manifest-write"));
        // Nothing is left for a later build to undo.
        const ToolRun build = Build(manifest_, voice_);
        EXPECT_EQ(build.status, 0) << build.err;
        EXPECT_TRUE(Has(build.out, "nothing to convert")) << build.out;
        test.expect(ReadText(manifest_));
    }
}

#endif

}  // namespace
}  // namespace adlib_test
