// adlib build stopped part way: Ctrl-C keeps the finished clips and their
// state and leaves the catalogue alone; kill -9 leaves the previous
// catalogue whole and loadable.
#include <gtest/gtest.h>

#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended: a child that exited at once.
pid_t GoneProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Starts a one-worker build of `manifest` in the background, waits until
// it reports its third clip, sends `signal` and waits for the end. Returns
// the build's exit status as the shell sees it (128 + signal when killed).
int InterruptedBuild(const fs::path& manifest, const fs::path& voice, const fs::path& log, const char* signal) {
    const fs::path script = WriteText(
        log.string() + ".sh",
        "'" ADLIB_TOOL_FILE "' build " + Quoted(manifest) + " -o " + Quoted(voice) + " -j 1 2>" + Quoted(log) +
            " >/dev/null &\npid=$!\n"
            "for i in $(seq 1 3000); do grep -q '^\\[3/' " + Quoted(log) + " 2>/dev/null && break; sleep 0.01; done\n"
            "kill -" + signal + " $pid\nwait $pid\n");
    return Shell("bash " + Quoted(script));
}

class VoiceBuildStopped : public BuiltVoiceTest {
protected:
    void SetUp() override {
        // A voice from an earlier build, whose catalogue must survive.
        ASSERT_NO_FATAL_FAILURE(BuiltVoiceTest::SetUp());
        catalogBytes_ = ReadFileBytes(voice_ / "audiocfg.dat");
        many_ = ManyClipManifest(recordings_, 200);
    }

    fs::path many_;
    std::vector<unsigned char> catalogBytes_;
};

TEST_F(VoiceBuildStopped, CtrlCKeepsFinishedClipsAndTheNextBuildGoesOn) {
    const fs::path log = dir_.path() / "interrupted.log";
    const int status = InterruptedBuild(many_, voice_, log, "INT");
    const std::string err = ReadText(log);
    EXPECT_EQ(status, 1) << err;
    ASSERT_TRUE(Has(err, "adlib build: interrupted: ")) << err;
    EXPECT_TRUE(Has(err, voice_.string() + " left as it was")) << err;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalogBytes_);

    // "interrupted: C converted, ..." — the next build converts the rest.
    const std::size_t at = err.find("interrupted: ") + 13;
    const int converted = std::stoi(err.substr(at));
    EXPECT_GE(converted, 3);
    EXPECT_LT(converted, 200);
    const ToolRun rest = Build(many_, voice_);
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_TRUE(Has(rest.out, "converted " + std::to_string(200 - converted) + " clips in")) << rest.out;
    EXPECT_TRUE(Has(rest.out, "(" + std::to_string(converted) + " up to date)")) << rest.out;
    EXPECT_EQ(LoadedRecords(voice_).size(), 200u);
}

TEST_F(VoiceBuildStopped, KillLeavesThePreviousCatalogueLoadable) {
    const fs::path log = dir_.path() / "killed.log";
    EXPECT_EQ(InterruptedBuild(many_, voice_, log, "KILL"), 128 + 9) << ReadText(log);
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalogBytes_);
    EXPECT_EQ(LoadedRecords(voice_).size(), 6u);
    const ToolRun check = RunTool({"check", voice_.string()});
    EXPECT_EQ(check.status, 0) << check.out;

    // The next build finishes the work and sweeps away what the killed one
    // was writing (and one such file for certain), but no file of its own
    // and none whose process still runs.
    const std::string gone = std::to_string(GoneProcessId());
    const std::string running = std::to_string(::getpid());
    WriteText(voice_ / "many" / (".clip5.wav.adlib-tmp-" + gone + "-1"), "half a clip");
    WriteText(voice_ / "many" / (".notes.adlib-tmp-" + gone + "-1"), "not a clip's");
    WriteText(voice_ / "many" / (".clip6.wav.adlib-tmp-" + running + "-1"), "a live writer's");
    ASSERT_EQ(Build(many_, voice_).status, 0);
    const std::set<std::string> kept = {".notes.adlib-tmp-" + gone + "-1", ".clip6.wav.adlib-tmp-" + running + "-1"};
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(voice_ / "many" / name)) << name;
    for (const auto& entry : fs::recursive_directory_iterator(voice_)) {
        const std::string name = entry.path().filename().string();
        if (!kept.count(name)) {
            EXPECT_EQ(name.find(".adlib-tmp-"), std::string::npos) << entry.path();
        }
    }
}

// A build of another manifest killed part way has made clips of its own,
// of the same sizes as this voice's, in its next version of the voice and
// remembered none of them: the voice keeps its clips, and the next build of
// the voice's manifest takes none of the other build's.
TEST_F(VoiceBuildStopped, ARebuildAfterAKilledBuildOfAnotherManifestMakesItsClipsAgain) {
    ASSERT_EQ(Build(many_, voice_).status, 0);
    std::vector<std::vector<unsigned char>> clips;
    for (int i = 0; i < 200; ++i) clips.push_back(ReadFileBytes(voice_ / "many" / ("clip" + std::to_string(i) + ".wav")));

    // Other takes of the same length: the recordings conformed with dither,
    // which the build copies sample for sample into clips of the same size.
    const fs::path takes = dir_.path() / "takes";
    fs::create_directory(takes);
    const char* sources[] = {"welcome.wav", "goodbye.wav", "prompts/wait.flac", "prompts/sorry.wav",
                             "numbers/three.wav"};
    std::string other;
    for (int s = 0; s < 5; ++s) {
        const ToolRun conformed = RunTool({"conform", (recordings_ / sources[s]).string(), "-o",
                                           (takes / ("take" + std::to_string(s) + ".wav")).string(), "--dither"});
        ASSERT_EQ(conformed.status, 0) << conformed.err;
    }
    for (int i = 0; i < 200; ++i)
        other += std::to_string(i) + "\tclip" + std::to_string(i) + "\ttake" + std::to_string(i % 5) +
                 ".wav\tmany\\clip" + std::to_string(i) + ".wav\n";
    const fs::path log = dir_.path() / "other.log";
    EXPECT_EQ(InterruptedBuild(WriteText(takes / "other.manifest", other), voice_, log, "KILL"), 128 + 9)
        << ReadText(log);

    const ToolRun run = Build(many_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / ".voice.adlib-staging"));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ReadFileBytes(voice_ / "many" / ("clip" + std::to_string(i) + ".wav")), clips[i]) << i;
}

// Two builds in one voice would write the same files: the second is refused.
TEST_F(VoiceBuildStopped, OneBuildAtATime) {
    const fs::path log = dir_.path() / "second.log";
    const int status = Shell("flock " + Quoted(dir_.path() / ".voice.adlib-lock") + " '" ADLIB_TOOL_FILE "' build " +
                             Quoted(manifest_) + " -o " + Quoted(voice_) + " 2>" + Quoted(log));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(ReadText(log), "another build, add or remove is working on " + voice_.string())) << ReadText(log);
}

}  // namespace
}  // namespace adlib_test
