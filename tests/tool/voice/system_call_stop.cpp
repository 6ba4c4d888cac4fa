/*
 * Forks the tool as a traced child and steps it from one system call stop to the next until a
 * caller's predicate picks a call. The child stops itself before exec, so the parent can set its
 * trace options first. The parent's loop then sorts each stop into event, signal or system call,
 * and pairs each call's entry with its return. Output goes through two log files, read back once
 * the child has ended.
 */
#include "system_call_stop.h"

#if defined(__linux__)

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace adlib_test {
namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

StoppedRun RunHeldAt(const std::vector<std::string>& arguments, const std::filesystem::path& logs,
                     const std::function<bool(const SystemCall&)>& chosen, bool atEntry,
                     const std::function<void()>& meanwhile, AfterStop after) {
    StoppedRun run;
    // With a launcher set, the run comes back with `traced` false, which callers take as their cue
    // to skip.
    if (std::strlen(ADLIB_TOOL_LAUNCHER) != 0) return run;
    const std::filesystem::path out = logs.string() + ".out", err = logs.string() + ".err";
    std::vector<std::string> words{ADLIB_TOOL_FILE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into `words`, which must stay unchanged until the exec.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFile, 1);
        ::dup2(errFile, 2);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::raise(SIGSTOP);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A refused PTRACE_TRACEME exits with 126 before the SIGSTOP, so this first wait reports an
    // exit and not a stop.
    if (!WIFSTOPPED(status)) {
        run.status = status;
        return run;  // tracing refused: the child ended at once
    }
    run.traced = true;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    std::optional<SystemCall> entered;  // the call whose return comes next
    int pass = 0;                       // the signal to hand on
    for (;;) {
        ::ptrace(run.stopped ? PTRACE_CONT : PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        pass = 0;
        if (::waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        // TRACESYSGOOD sets bit 0x80 on system call stops (5 | 128 = 133), telling them from a
        // real SIGTRAP (5).
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // An event (the exec) goes on; a signal is handed on.
            if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP) pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
        bool here = false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            SystemCall call;
            call.number = static_cast<long>(info.entry.nr);
            for (int i = 0; i < 6; ++i) call.arguments[i] = info.entry.args[i];
            entered = call;
            here = atEntry && chosen(call);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            // A return stop carries only the result, so the predicate is given the number and
            // arguments saved at entry. The result is not looked at: a chosen call that failed
            // counts too.
            here = !atEntry && entered && chosen(*entered);
            entered.reset();
        }
        if (!here) continue;
        run.stopped = true;
        // The tool stays stopped until this returns, so waiting in it for the tool to move on
        // would never end.
        meanwhile();
        if (after == AfterStop::Kill) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        ::waitpid(child, &status, 0);
        break;
    }
    // If the chosen call never came, this is the tool's ordinary end, with `stopped` still false
    // and the logs filled in.
    run.status = status;
    run.out = Contents(out);
    run.err = Contents(err);
    return run;
}

}  // namespace adlib_test

#endif
