// Runs the built tool under ptrace and holds it at one chosen system call
// of its main thread: to show what another writer does meanwhile, or what
// a kill at exactly that point leaves. Linux only; where tracing is not
// allowed (or a cross build's emulator runs the tool) the runner says so
// and the test is skipped.
#ifndef ADLIB_TESTS_SYSTEM_CALL_STOP_H
#define ADLIB_TESTS_SYSTEM_CALL_STOP_H

#if defined(__linux__)

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace adlib_test {

struct SystemCall {
    long number = -1;                        // SYS_... of <sys/syscall.h>
    std::array<std::uint64_t, 6> arguments{};
};

enum class AfterStop { Kill, GoOn };

struct StoppedRun {
    bool traced = false;   // false: the system allows no tracing here
    bool stopped = false;  // the chosen call was reached
    int status = 0;        // the wait status of the tool's end
    std::string out, err;
};

// Runs the tool with `arguments`. At the return from (or with `atEntry`,
// the entry to) the first system call of its main thread that `chosen`
// picks, calls `meanwhile` with the tool held there, then kills it
// (SIGKILL) or lets it run to its end.
StoppedRun RunHeldAt(const std::vector<std::string>& arguments, const std::filesystem::path& logs,
                     const std::function<bool(const SystemCall&)>& chosen, bool atEntry,
                     const std::function<void()>& meanwhile, AfterStop after);

}  // namespace adlib_test

#endif
#endif
