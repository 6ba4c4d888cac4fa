// Runs the built tool and kills it (SIGKILL) at random moments, to show
// what a killed run leaves. POSIX only.
#ifndef ADLIB_TESTS_KILL_LOOP_H
#define ADLIB_TESTS_KILL_LOOP_H

#if !defined(_WIN32)

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace adlib_test {

// Runs the tool once to the end to time it, then `rounds` times killed at a
// random moment within that time (its output going to `log`), calling
// `after` with the killed process's id once it is gone.
void KillAtRandomMoments(const std::vector<std::string>& arguments, int rounds, const std::filesystem::path& log,
                         const std::function<void(pid_t)>& after);

// The id of a process that has ended: a child that exited at once.
pid_t EndedProcessId();

// The names in `folder` that are temporaries of the tool's replacing
// writer (".NAME.adlib-tmp-PID-N").
std::vector<std::string> Leftovers(const std::filesystem::path& folder);

}  // namespace adlib_test

#endif
#endif
