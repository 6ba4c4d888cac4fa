// Ctrl-C (SIGINT) and SIGTERM during a build: the first asks the build to
// stop after the clips in progress, so that every finished clip is kept and
// recorded; a second one ends the process at once, as without this.
#ifndef ADLIB_TOOLS_VOICE_STOP_SIGNAL_H
#define ADLIB_TOOLS_VOICE_STOP_SIGNAL_H

namespace adlib_tool {

// Catches the signals while it lives; the previous handlers come back after.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    static bool requested();

    // Keeps the handlers after this goes out of scope, until the process
    // ends: a command whose work is done must not then die by a signal that
    // came a moment too late to stop it (it ends as it would have).
    void KeepUntilExit() { kept_ = true; }

private:
    bool kept_ = false;
};

}  // namespace adlib_tool

#endif
