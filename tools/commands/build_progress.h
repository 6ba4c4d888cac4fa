// What a build shows while it converts, on standard error. On a terminal a
// bar that redraws itself (clips done of all, conversions a second, time
// left); anywhere else (CI logs, pipes) a plain line for each clip that was
// converted or failed. Callable from the worker threads. A clip's notes
// are shown as they come, but routine ones (how a short clip was measured)
// only with `verbose`: the others are counted, and end() tells the count.
#ifndef ADLIB_TOOLS_COMMANDS_BUILD_PROGRESS_H
#define ADLIB_TOOLS_COMMANDS_BUILD_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "voice/conversion_progress.h"

namespace adlib_tool {

class BuildProgress : public ConversionProgress {
public:
    BuildProgress(std::size_t total, bool bar, bool verbose = false);

    // One clip is done: converted, found up to date, or failed with `message`.
    void converted(const std::string& fileName) override;
    void upToDate() override;
    void failed(const std::string& message) override;
    // A line that must be seen, above the bar.
    void say(const std::string& line);
    // A note on a clip: said, or only counted when `routine` and not verbose.
    void note(const std::string& line, bool routine) override;
    // Clears the bar for what follows, and tells how many routine notes
    // were held back.
    void end();

private:
    void drawLocked(bool force);
    void clearLocked();

    std::mutex mutex_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool bar_;
    bool verbose_;
    std::size_t heldBack_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace adlib_tool

#endif
