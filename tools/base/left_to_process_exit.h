// What a command leaves to the end of the process rather than free: a
// large voice's plan, state and findings are hundreds of thousands of
// small blocks, and freeing them one by one is the last thing a build
// would wait for once its work is done and told; the system takes the
// whole of the memory back at once when the process ends. What is kept
// stays reachable (from one list, itself never freed), so that a leak
// checker sees memory in use, not lost.
#ifndef ADLIB_TOOLS_BASE_LEFT_TO_PROCESS_EXIT_H
#define ADLIB_TOOLS_BASE_LEFT_TO_PROCESS_EXIT_H

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace adlib_tool {

// The list of what is kept; never freed.
inline std::vector<std::shared_ptr<void>>& LeftToProcessExit() {
    static auto* kept = new std::vector<std::shared_ptr<void>>();
    return *kept;
}

// Moves each of `values` into the list, so that it is never freed.
template <typename... Values>
void LeaveToProcessExit(Values&&... values) {
    (LeftToProcessExit().push_back(std::make_shared<std::decay_t<Values>>(std::move(values))), ...);
}

}  // namespace adlib_tool

#endif
