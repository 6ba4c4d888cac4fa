/*
 * Keeps the first SIGINT or SIGTERM in one atomic, so that a command can act on it later. Blocking
 * and unblocking change the signal mask alone; HoldStopSignals installs the handler, and
 * TakeHeldStopSignal or ReleaseHeldStopSignals later empties the atomic.
 */
#include "base/start_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace adlib_tool {
namespace {

std::atomic<int> held{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free value");

extern "C" void HoldSignal(int signal) {
    int none = 0;
    // The exchange succeeds while held is 0; with a signal already kept, the default action is
    // restored and the new signal raised again.
    if (!held.compare_exchange_strong(none, signal)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

#if !defined(_WIN32)
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
#endif

}  // namespace

void BlockStopSignals() {
#if !defined(_WIN32)
    const sigset_t set = StopSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
#endif
}

void UnblockStopSignals() {
#if !defined(_WIN32)
    const sigset_t set = StopSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
#endif
}

void HoldStopSignals() {
    std::signal(SIGINT, HoldSignal);
    std::signal(SIGTERM, HoldSignal);
    // Unblocking comes last, because a signal pending since the block is delivered here and must
    // find HoldSignal installed.
    UnblockStopSignals();
}

int TakeHeldStopSignal() { return held.exchange(0); }

bool IsHoldHandler(void (*handler)(int)) { return handler == HoldSignal; }

void ReleaseHeldStopSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        const auto previous = std::signal(signal, SIG_DFL);
        // Only the hold's own handlers go; a caller's stay.
        if (previous != HoldSignal && previous != SIG_ERR) std::signal(signal, previous);
    }
    if (const int signal = TakeHeldStopSignal()) std::raise(signal);
}

}  // namespace adlib_tool
