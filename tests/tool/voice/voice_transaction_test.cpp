// A voice is replaced whole or not at all, by one writer at a time: a
// build, add or remove that is killed, interrupted, refused or stopped by
// the file size limit leaves the voice byte for byte as it was (or, once
// it has published, the whole new voice), an engine loading the voice
// meanwhile never sees a mix, and a second writer is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <tuple>
#include <utility>
#include <csignal>
#include <random>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// The tool started in the background, its output in files.
struct Running {
    pid_t pid = -1;
    fs::path out, err;
};

Running Start(const std::vector<std::string>& arguments, const fs::path& logs) {
    Running run;
    run.out = logs.string() + ".out";
    run.err = logs.string() + ".err";
    run.pid = ::fork();
    if (run.pid == 0) ExecTool(arguments, run.out, run.err);
    return run;
}

// The exit status, or 128 + the signal that ended it.
int Wait(const Running& run) {
    int raw = 0;
    ::waitpid(run.pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

bool WaitFor(const fs::path& log, const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
        if (Has(ReadText(log), text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Waits until the process has its handlers for SIGINT and SIGTERM (Linux
// shows them in /proc), so that a signal meets the tool rather than its
// start-up. False when it never has them.
bool WaitForStopHandlers(pid_t pid) {
    for (int i = 0; i < 20000; ++i) {
        const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
        const std::size_t at = status.find("SigCgt:");
        if (at != std::string::npos) {
            const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
            const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
            if ((caught & wanted) == wanted) return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// The paths at which two trees differ, for a failure's message.
std::string Differences(const Tree& a, const Tree& b) {
    std::string text;
    for (const auto& [path, bytes] : a) {
        const auto other = b.find(path);
        if (other == b.end())
            text += "  only in the first: " + path + "\n";
        else if (other->second != bytes)
            text += "  differs: " + path + "\n";
    }
    for (const auto& entry : b)
        if (!a.count(entry.first)) text += "  only in the second: " + entry.first + "\n";
    return text;
}

double SecondsOf(const std::function<void()>& work) {
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Everything beside the voice in its parent other than the lock: what a
// stopped run left there.
std::vector<std::string> LeftBeside(const fs::path& voice) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(voice.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("." + voice.filename().string() + ".", 0) == 0 && name != "." + voice.filename().string() + ".adlib-lock")
            left.push_back(name);
    }
    return left;
}

class VoiceTransaction : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        small_ = ManyClipManifest(recordings_, 30);
        // The next version: every clip trimmed, and one item more.
        changed_ = WriteText(recordings_ / "changed.manifest",
                             ReadText(small_) + "999\textra\tgoodbye.wav\textra.wav\n");
        ASSERT_EQ(Build(small_, voice_).status, 0);
        pristine_ = dir_.path() / "pristine";
        fs::copy(voice_, pristine_, fs::copy_options::recursive);
        // The manifest as the voice was built from it: the very file, which
        // an edit replaces and RestoreOld puts back.
        fs::create_hard_link(small_, dir_.path() / "pristine.manifest");
        old_ = TreeOf(voice_);
        oldView_ = EngineView(voice_);
        const fs::path reference = dir_.path() / "reference";
        buildSeconds_ = SecondsOf([&] { ASSERT_EQ(Build(changed_, reference, {"--trim"}).status, 0); });
        new_ = TreeOf(reference);
        newView_ = EngineView(reference);
        ASSERT_NE(old_, new_);
        ASSERT_NE(oldView_, newView_);
    }

    // Puts the old voice back (as a copy: a build finds its clips current by
    // their content).
    void RestoreOld() const {
        fs::remove_all(voice_);
        fs::copy(pristine_, voice_, fs::copy_options::recursive);
        const fs::path again = dir_.path() / "pristine.manifest.again";
        fs::remove(again);
        fs::create_hard_link(dir_.path() / "pristine.manifest", again);
        fs::rename(again, small_);
    }

    std::vector<std::string> BuildChanged() const {
        return {"build", changed_.string(), "-o", voice_.string(), "--trim", "--reconvert", "-j", "2"};
    }

    fs::path small_, changed_, pristine_;
    Tree old_, new_;
    std::string oldView_, newView_;
    double buildSeconds_ = 0;
};

TEST_F(VoiceTransaction, KilledBuildsLeaveTheOldVoiceOrTheWholeNewOne) {
    std::mt19937 random(20261225);
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < 12; ++round) {
        const Running build = Start(BuildChanged(), dir_.path() / "killed");
        const double delay = std::uniform_real_distribution<double>(0.0, 1.3 * buildSeconds_)(random);
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        ::kill(build.pid, SIGKILL);
        Wait(build);
        const Tree now = TreeOf(voice_);
        // The build writes everything, its state included, into the staged
        // version before the swap, so a kill leaves nothing of its own in
        // the live voice: not even a temporary.
        ASSERT_TRUE(now == old_ || now == new_)
            << "round " << round << ", killed after " << delay << " s; against the old voice:\n"
            << Differences(now, old_);
        if (now == new_) {
            ++newSeen;
            RestoreOld();
        } else {
            ++oldSeen;
        }
    }
    // Whatever the kills left, the next build finishes the new voice and
    // leaves nothing beside it.
    const ToolRun last = RunTool(BuildChanged());
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(TreeOf(voice_), new_);
    EXPECT_EQ(LeftBeside(voice_), std::vector<std::string>{});
    std::cout << "kills that left the old voice: " << oldSeen << ", the new one: " << newSeen << "\n";
}

TEST_F(VoiceTransaction, KilledAddsAndRemovesLeaveTheOldVoiceOrTheWholeNewOne) {
    const fs::path& pristine = pristine_;
    const std::vector<std::vector<std::string>> edits = {
        {"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", "3", "--name", "clip3", "--file",
         "many\\clip3.wav", "--replace", "--trim"},
        {"remove", voice_.string(), "@clip4", "#7", "--delete-files"}};
    std::mt19937 random(7);
    for (const std::vector<std::string>& edit : edits) {
        // What the edit makes when it runs to its end.
        std::vector<std::string> onCopy = edit;
        const fs::path copy = dir_.path() / "copy";
        fs::remove_all(copy);
        fs::copy(pristine, copy, fs::copy_options::recursive);
        onCopy[1] = copy.string();
        double seconds = 0;
        seconds = SecondsOf([&] { ASSERT_EQ(RunTool(onCopy).status, 0); });
        const Tree after = TreeOf(copy);
        for (int round = 0; round < 4; ++round) {
            RestoreOld();
            const Running run = Start(edit, dir_.path() / "edit");
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::uniform_real_distribution<double>(0.0, 1.3 * seconds)(random)));
            ::kill(run.pid, SIGKILL);
            Wait(run);
            // Killed after its swap, the edit leaves the new version with the
            // record of the manifest's write it still owed, which the next
            // writer makes.
            Tree now = TreeOf(voice_);
            now.erase(".adlib/manifest-write");
            EXPECT_TRUE(now == old_ || now == after) << edit[0] << " round " << round << Differences(now, old_);
        }
        // The next run of the edit sweeps what the killed one left.
        RestoreOld();
        ASSERT_EQ(RunTool(edit).status, 0);
        EXPECT_EQ(TreeOf(voice_), after);
        EXPECT_EQ(LeftBeside(voice_), std::vector<std::string>{});
    }
}

// An engine that loads the catalogue and every clip through the library,
// over and over while builds replace the voice, sees the old voice or the
// new one. A pass that spans a replacement of the folder itself (its inode
// changed between the pass's start and end) may see both, as any reader
// of two versions one after the other would, and is not judged.
TEST_F(VoiceTransaction, AnEngineLoadingDuringBuildsNeverSeesAMix) {
    std::atomic<bool> done{false};
    std::atomic<int> judged{0}, mixed{0};
    const auto inode = [&] {
        struct stat status;
        return ::stat(voice_.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    std::thread engine([&] {
        while (!done) {
            const auto before = inode();
            const std::string view = EngineView(voice_);
            if (inode() != before || view.empty()) continue;
            ++judged;
            if (view != oldView_ && view != newView_) ++mixed;
        }
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(RunTool(BuildChanged()).status, 0);
        EXPECT_EQ(Build(small_, voice_, {"--no-trim", "--reconvert"}).status, 0);
    }
    done = true;
    engine.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << judged.load() << " passes";
    EXPECT_GT(judged.load(), 0);
}

TEST_F(VoiceTransaction, OneWriterAtATime) {
    // The lock held from outside: every writer is refused and changes nothing.
    const fs::path lock = dir_.path() / ".voice.adlib-lock";
    for (const std::string& command :
         {"build " + Quoted(changed_) + " -o " + Quoted(voice_),
          "add " + Quoted(voice_) + " " + Quoted(recordings_ / "goodbye.wav") + " --id 500 --name late",
          "remove " + Quoted(voice_) + " @clip1 --delete-files"}) {
        const fs::path log = dir_.path() / "refused.log";
        EXPECT_EQ(Shell("flock " + Quoted(lock) + " '" ADLIB_TOOL_FILE "' " + command + " >/dev/null 2>" + Quoted(log)), 1)
            << command;
        EXPECT_TRUE(Has(ReadText(log), "another build, add or remove is working on " + voice_.string())) << ReadText(log);
        EXPECT_TRUE(TreeOf(voice_) == old_) << command << Differences(TreeOf(voice_), old_);
    }

    // During a build, add and remove are refused, and the build's voice is
    // whole: every clip its catalogue names is there.
    const fs::path many = ManyClipManifest(recordings_, 200);
    const Running build = Start({"build", many.string(), "-o", voice_.string(), "-j", "1"}, dir_.path() / "long");
    ASSERT_TRUE(WaitFor(build.err, "] converted "));
    const ToolRun add = RunTool({"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", "500",
                                 "--name", "late"});
    const ToolRun remove = RunTool({"remove", voice_.string(), "@clip5", "--delete-files"});
    EXPECT_EQ(Wait(build), 0) << ReadText(build.err);
    EXPECT_EQ(add.status, 1) << add.out;
    EXPECT_TRUE(Has(add.err, "another build, add or remove is working on")) << add.err;
    EXPECT_EQ(remove.status, 1) << remove.out;
    EXPECT_TRUE(Has(remove.err, "another build, add or remove is working on")) << remove.err;
    EXPECT_EQ(LoadedRecords(voice_).size(), 200u);
    EXPECT_EQ(RunTool({"check", voice_.string()}).status, 0);

    // Two adds at once: each that says it added its item did.
    for (int round = 0; round < 5; ++round) {
        const std::string first = std::to_string(1000 + 2 * round), second = std::to_string(1001 + 2 * round);
        const Running a = Start({"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", first,
                                 "--name", "n" + first},
                                dir_.path() / "a");
        const Running b = Start({"add", voice_.string(), (recordings_ / "welcome.wav").string(), "--id", second,
                                 "--name", "n" + second},
                                dir_.path() / "b");
        const int statusA = Wait(a), statusB = Wait(b);
        EXPECT_TRUE(statusA == 0 || statusB == 0);
        for (const auto& [status, name, err] :
             {std::tuple{statusA, "n" + first, a.err}, std::tuple{statusB, "n" + second, b.err}}) {
            if (status == 0)
                EXPECT_GT(DeliveredSamples(voice_, "@" + name), 0) << name << " said it was added";
            else
                EXPECT_TRUE(Has(ReadText(err), "another build, add or remove is working on")) << ReadText(err);
        }
    }
}

// Ctrl-C or SIGTERM at any phase ends the run with its "interrupted"
// message and status 1 (or, once it has published, its own status), never
// by the signal, and leaves the old voice or the whole new one.
TEST_F(VoiceTransaction, StopSignalsAtEveryPhaseEndWithTheInterruptedMessage) {
    // Where in the build the signal comes: soon after the start (planning,
    // staging), during the conversions, after the last one (writing,
    // checking, publishing).
    const char* const moments[] = {"", "] converted ", "[31/31]", "", "] converted many\\clip9", "[31/31]"};
    int phase = 0;
    for (const char* moment : moments) {
        const int signal = phase++ % 2 ? SIGTERM : SIGINT;
        fs::remove_all(dir_.path() / ".voice.adlib-staging");  // each round from the start
        const Running build = Start(BuildChanged(), dir_.path() / "stopped");
        ASSERT_TRUE(WaitForStopHandlers(build.pid));
        if (*moment) WaitFor(build.err, moment);
        ::kill(build.pid, signal);
        const int status = Wait(build);
        const std::string err = ReadText(build.err);
        EXPECT_TRUE(status == 0 || status == 1) << "at \"" << moment << "\": " << status << "\n" << err;
        if (status == 1) {
            EXPECT_TRUE(Has(err, "adlib build: interrupted: ")) << err;
        }
        const Tree now = TreeOf(voice_);
        EXPECT_TRUE(now == old_ || now == new_) << moment << Differences(now, old_);
        if (now == new_) RestoreOld();
    }
    std::mt19937 random(16);
    for (const std::vector<std::string>& edit :
         {std::vector<std::string>{"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", "3",
                                   "--name", "clip3", "--file", "many\\clip3.wav", "--replace", "--trim"},
          std::vector<std::string>{"remove", voice_.string(), "@clip4", "--delete-files"}}) {
        for (int round = 0; round < 3; ++round) {
            RestoreOld();
            const Running run = Start(edit, dir_.path() / "edit");
            ASSERT_TRUE(WaitForStopHandlers(run.pid));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
            ::kill(run.pid, round % 2 ? SIGINT : SIGTERM);
            const int status = Wait(run);
            const std::string err = ReadText(run.err);
            EXPECT_TRUE(status == 0 || status == 1) << edit[0] << ": " << status << "\n" << err;
            if (status == 1) {
                EXPECT_TRUE(Has(err, "adlib " + edit[0] + ": interrupted: nothing ")) << err;
                EXPECT_TRUE(TreeOf(voice_) == old_) << edit[0] << Differences(TreeOf(voice_), old_);
            }
            EXPECT_EQ(LeftBeside(voice_), std::vector<std::string>{});
        }
    }
}

// The next version holds everything the voice held: files and folders the
// build does not know, links, the tool's hidden folder; the clips that did
// not change are the same files (linked, not copied).
TEST_F(VoiceTransaction, TheNextVersionKeepsEverythingTheVoiceHolds) {
    WriteText(voice_ / "notes.txt", "the builder's own notes");
    WriteText(voice_ / ".adlib" / "kept", "the tool's");
    fs::create_directories(voice_ / "empty");
    fs::create_symlink("many", voice_ / "shortcut");
    struct stat before;
    ASSERT_EQ(::stat((voice_ / "many" / "clip0.wav").c_str(), &before), 0);
    const fs::path more = WriteText(recordings_ / "more.manifest", ReadText(small_) + "999\textra\tgoodbye.wav\n");
    const ToolRun run = Build(more, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_EQ(ReadText(voice_ / "notes.txt"), "the builder's own notes");
    EXPECT_EQ(ReadText(voice_ / ".adlib" / "kept"), "the tool's");
    EXPECT_TRUE(fs::is_directory(voice_ / "empty"));
    EXPECT_EQ(fs::read_symlink(voice_ / "shortcut"), "many");
    struct stat after;
    ASSERT_EQ(::stat((voice_ / "many" / "clip0.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(LoadedRecords(voice_).size(), 31u);
}

// Where the system cannot exchange two folders, a publication is two
// renames; a run stopped between them leaves the old version beside the
// voice, and the next writer puts it back before anything else.
TEST_F(VoiceTransaction, AnOldVersionLeftBesideAMissingVoiceIsPutBack) {
    fs::rename(voice_, dir_.path() / ".voice.adlib-old");
    const ToolRun run = RunTool({"remove", voice_.string(), "@clip0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / ".voice.adlib-old"));
    EXPECT_EQ(LoadedRecords(voice_).size(), 29u);
}

// Under a file size limit a write fails with a message naming the file,
// status 1, and the voice keeps every byte.
TEST_F(VoiceTransaction, TheFileSizeLimitEndsWithAMessageAndChangesNothing) {
    const fs::path many = ManyClipManifest(recordings_, 200);
    ASSERT_EQ(Build(many, voice_).status, 0);  // a catalogue of 58 KiB
    const Tree before = TreeOf(voice_);
    // In KiB: a limit that stops the clips, or one that lets a clip through
    // and stops the 58 KiB backup of the catalogue (a disk that fills while
    // it is written): the new clip must not stand under the old catalogue.
    for (const auto& [limit, command] : std::vector<std::pair<int, std::string>>{
             {16, "build " + Quoted(changed_) + " -o " + Quoted(voice_) + " --trim --reconvert"},
             {16, "add " + Quoted(voice_) + " " + Quoted(recordings_ / "goodbye.wav") + " --id 500 --name late"},
             {40, "add " + Quoted(voice_) + " " + Quoted(recordings_ / "goodbye.wav") +
                      " --id 1 --name clip1 --file many\\clip1.wav --replace"},
             {16, "remove " + Quoted(voice_) + " @clip1"}}) {
        const fs::path log = dir_.path() / "limited.log";
        const int status = Shell("ulimit -f " + std::to_string(limit) + "; '" ADLIB_TOOL_FILE "' " + command +
                                 " >/dev/null 2>" + Quoted(log));
        const std::string err = ReadText(log);
        EXPECT_EQ(status, 1) << command << "\n" << err;
        EXPECT_TRUE(Has(err, dir_.path().string())) << command << "\n" << err;  // names the file
        EXPECT_TRUE(Has(err, "left as it was") || Has(err, "nothing ")) << command << "\n" << err;
        EXPECT_TRUE(TreeOf(voice_) == before) << command << Differences(TreeOf(voice_), before);
        // Nothing half-written anywhere: at most a staging folder of whole clips.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << entry.path();
            EXPECT_EQ(name.find(".conform-"), std::string::npos) << entry.path();
        }
    }
}

// What a writer killed after its swap left in the voice's .adlib folder,
// the temporary of one of the tool's own files, goes with the next writer's
// lock, even a build's that has nothing to convert; a temporary whose
// process still runs stays.
TEST(VoiceLock, SweepsWhatGoneWritersLeftInTheToolFolder) {
    TempDir dir;
    const fs::path recordings = CopyRecordings(dir);
    const fs::path manifest = ManyClipManifest(recordings, 3);
    const fs::path voice = dir.path() / "voice";
    ASSERT_EQ(Build(manifest, voice).status, 0);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const fs::path left = WriteText(voice / ".adlib" / (".build-state.adlib-tmp-" + std::to_string(gone) + "-7"), "half");
    const fs::path running =
        WriteText(voice / ".adlib" / (".build-state.adlib-tmp-" + std::to_string(::getpid()) + "-7"), "half");
    const ToolRun again = Build(manifest, voice);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "nothing to convert")) << again.out;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running));
}

#endif

}  // namespace
}  // namespace adlib_test
