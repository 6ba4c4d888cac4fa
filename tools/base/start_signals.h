// Ctrl-C and SIGTERM while the tool starts. build, add and remove end
// cleanly on either (StopOnSignal, voice/stop_signal.h), but they run in
// the media part, which `adlib` starts by handing its command line over,
// and which then loads the media libraries: a signal in those first
// milliseconds would meet no handler and end the process with no word.
// So `adlib` blocks the two signals before the hand-over (the blocked mask
// crosses it), and the media part's first act holds them: a signal from
// then on is kept, and the command takes it as its stop, or, when it has
// no stop of its own, meets it as it would have (ReleaseHeldStopSignals).
#ifndef ADLIB_TOOLS_BASE_START_SIGNALS_H
#define ADLIB_TOOLS_BASE_START_SIGNALS_H

namespace adlib_tool {

// Blocks SIGINT and SIGTERM in this process and in the program it execs.
void BlockStopSignals();
// Undoes BlockStopSignals (a hand-over that failed): a pending signal acts.
void UnblockStopSignals();

// Keeps the first SIGINT or SIGTERM from now on (a second one ends the
// process at once), and unblocks them.
void HoldStopSignals();
// The signal held since HoldStopSignals, taken (0 when none came); the
// caller has its own handlers in place by then.
int TakeHeldStopSignal();
// Whether `handler` is the hold's own (a handler to put back is then the
// default action instead).
bool IsHoldHandler(void (*handler)(int));
// For a command without a stop of its own: the default actions back, and
// a signal held meanwhile acts now.
void ReleaseHeldStopSignals();

}  // namespace adlib_tool

#endif
