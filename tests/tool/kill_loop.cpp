/*
 * Starts the tool as a child process and ends it with SIGKILL after a random delay, round after
 * round. One undisturbed run measures how long the tool takes, and that time bounds the delays.
 * After each kill the child is reaped before its id goes to the callback, which can then inspect
 * what the run left on disk. Two helpers serve such checks: one yields the id of a process that
 * has ended, the other lists leftover temporaries by name.
 */
#include "kill_loop.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace adlib_test {
namespace {

pid_t Start(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    // A cross build's emulator, when there is one, runs the tool.
    std::vector<std::string> words;
    // The launcher text is split at white space and put in front, so execvp starts the launcher
    // and hands it the tool's path as an argument.
    std::istringstream launcher(ADLIB_TOOL_LAUNCHER);
    for (std::string word; launcher >> word;) words.push_back(word);
    words.push_back(ADLIB_TOOL_FILE);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not grow or change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        // O_TRUNC makes the log hold the latest run alone. If it cannot be opened, the tool still
        // runs, with the output it inherited.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

}  // namespace

void KillAtRandomMoments(const std::vector<std::string>& arguments, int rounds, const std::filesystem::path& log,
                         const std::function<void(pid_t)>& after) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    int status = 0;
    ::waitpid(Start(arguments, log), &status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
    std::mt19937 random(20261225);
    // A run timed at 300 microseconds still gives delays from 0 to 1000; one of 50000 gives 0 to
    // 50000.
    std::uniform_int_distribution<long> moment(0, std::max<long>(1000, static_cast<long>(took)));
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = Start(arguments, log);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // A child that finished before the kill stays a zombie until waitpid, so the signal cannot
        // hit a stranger that took over its id.
        after(child);
    }
}

pid_t EndedProcessId() {
    const pid_t child = ::fork();
    // _exit skips the parent's exit handlers and buffered output, which the child holds copies of.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".adlib-tmp-") != std::string::npos) names.push_back(name);
    }
    // directory_iterator promises no order, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace adlib_test

#endif
