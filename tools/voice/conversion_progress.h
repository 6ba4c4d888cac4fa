// What the build's workers tell of each clip as it is done. The command
// that runs them decides how it is shown (commands/build_progress.h); the
// workers only say what happened. Called from the worker threads.
#ifndef ADLIB_TOOLS_VOICE_CONVERSION_PROGRESS_H
#define ADLIB_TOOLS_VOICE_CONVERSION_PROGRESS_H

#include <string>

namespace adlib_tool {

class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    // One clip is done: converted, found up to date, or failed with `message`.
    virtual void converted(const std::string& fileName) = 0;
    virtual void upToDate() = 0;
    virtual void failed(const std::string& message) = 0;
    // A note on a clip; `routine` notes (how a short clip was measured)
    // may be only counted.
    virtual void note(const std::string& line, bool routine) = 0;
};

}  // namespace adlib_tool

#endif
