// Ctrl-C or SIGTERM in the first milliseconds of add or remove, while
// `adlib` hands over to its media part and that loads the media
// libraries: the command still ends with its "interrupted" message and
// status 1 (or, where the signal came after it published, its own), never
// killed by the signal, and the voice is the old one or the new one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

class EarlySignal : public BuiltVoiceTest {};

TEST_F(EarlySignal, AStopInTheFirstMillisecondsIsTheCommandsStop) {
    const Tree before = TreeOf(voice_);
    const fs::path err = dir_.path() / "err";
    std::mt19937 random(143);
    int interrupted = 0;
    for (int round = 0; round < 40; ++round) {
        const bool add = round % 2 == 0;
        std::vector<std::string> arguments =
            add ? std::vector<std::string>{"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", "50",
                                           "--name", "late", "--no-manifest"}
                : std::vector<std::string>{"remove", voice_.string(), "@welcome", "--no-manifest"};
        // The fork and the loader of `adlib` itself come before any of the
        // tool's code runs; the signals are blocked over them (the child
        // starts with them blocked), as the tool blocks them over its own
        // hand-over, so that one sent then waits for the tool instead of
        // ending the test's child.
        sigset_t stops, previous;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_BLOCK, &stops, &previous);
        const pid_t pid = ::fork();
        if (pid != 0) sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (pid == 0) ExecTool(arguments, "/dev/null", err);
        // From the first instant to a few milliseconds in: the hand-over,
        // the loader, the command's start.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(random)));
        ::kill(pid, round % 4 < 2 ? SIGTERM : SIGINT);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        const std::string said = ReadText(err);
        ASSERT_TRUE(WIFEXITED(raw)) << arguments[0] << " round " << round << " ended by signal "
                                    << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << "\n" << said;
        const int status = WEXITSTATUS(raw);
        EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << said;
        if (status == 1) {
            ++interrupted;
            EXPECT_TRUE(Has(said, "adlib " + arguments[0] + ": interrupted: ")) << said;
            EXPECT_TRUE(TreeOf(voice_) == before) << arguments[0] << " round " << round;
        }
        // Each round from the old voice.
        if (!(TreeOf(voice_) == before)) {
            fs::remove_all(voice_);
            ASSERT_EQ(Build(manifest_, voice_).status, 0);
        }
    }
    EXPECT_GT(interrupted, 0);
}

#endif

}  // namespace
}  // namespace adlib_test
