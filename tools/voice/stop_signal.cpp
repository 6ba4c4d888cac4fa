/*
 * Turns the first SIGINT or SIGTERM into a flag that running work polls through requested(), and
 * lets the next one act by default. The handler, the constructor and requested() share that one
 * flag.
 */
#include "voice/stop_signal.h"

#include <atomic>
#include <csignal>

#include "base/start_signals.h"

namespace adlib_tool {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free flag");

extern "C" void OnStopSignal(int signal) {
    // exchange returns the old value, so only a signal that finds the flag already set gets past
    // this test.
    if (stopRequested.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

using Handler = void (*)(int);
// One pair for the whole process, so one StopOnSignal lives at a time.
Handler previousInterrupt = SIG_DFL;
Handler previousTerminate = SIG_DFL;

}  // namespace

StopOnSignal::StopOnSignal() {
    // Cleared before the handlers go in, or a signal arriving in between would be lost.
    stopRequested = false;
    previousInterrupt = std::signal(SIGINT, OnStopSignal);
    previousTerminate = std::signal(SIGTERM, OnStopSignal);
    if (IsHoldHandler(previousInterrupt)) previousInterrupt = SIG_DFL;
    if (IsHoldHandler(previousTerminate)) previousTerminate = SIG_DFL;
    // A signal that came while the tool started is this command's stop.
    if (TakeHeldStopSignal() != 0) stopRequested = true;
}

StopOnSignal::~StopOnSignal() {
    if (kept_) return;
    std::signal(SIGINT, previousInterrupt == SIG_ERR ? SIG_DFL : previousInterrupt);
    std::signal(SIGTERM, previousTerminate == SIG_ERR ? SIG_DFL : previousTerminate);
}

bool StopOnSignal::requested() { return stopRequested.load(); }

}  // namespace adlib_tool
