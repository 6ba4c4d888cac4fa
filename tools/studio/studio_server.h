// The studio's server: one page and the few requests it makes, on
// 127.0.0.1 only. Every request is judged first (request_guard.h), bodies
// are limited (a take to kLongestTakeSeconds, everything else to none),
// and no request names a file: prompts and takes are numbers, and every
// path is the studio's own (take_files.h). Requests are served one at a
// time, so the takes, the state and the manifest see one change at once.
#ifndef ADLIB_TOOLS_STUDIO_STUDIO_SERVER_H
#define ADLIB_TOOLS_STUDIO_STUDIO_SERVER_H

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "media/conform.h"
#include "studio/prompt_list.h"
#include "studio/studio_state.h"

namespace adlib_tool {

// What "Build" did: the build's exit status and all that it printed.
struct BuildOutcome {
    int status = 0;
    std::string output;
};

struct StudioSetup {
    std::filesystem::path manifest;  // absolute
    std::filesystem::path takes;     // absolute; exists
    std::string voice;               // as given; empty: no build
    ConformOptions conform;          // the command's options, under each line's settings
    PromptList prompts;
    std::string token;
    std::function<BuildOutcome()> build;  // runs the voice's build; empty without a voice
};

class StudioServer {
public:
    explicit StudioServer(StudioSetup setup);
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Reads the state and takes in every take on disk that it lacks
    // (judged anew). Returns the warnings to show.
    Warnings Open();

    // Binds 127.0.0.1:`port` (0: a free one); the port, or 0 on failure.
    unsigned Bind(unsigned port);
    // Serves until Stop(); requests in progress end first.
    void Serve();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace adlib_tool

#endif
