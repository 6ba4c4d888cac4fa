// What the fault-injection build's allocator and host calls share: a count
// of the requests made of them, and the one ordinal among those that is
// refused (platform/fault_injection.h). Test-only, like them.
#ifndef ADLIB_PLATFORM_CHOSEN_REFUSAL_H
#define ADLIB_PLATFORM_CHOSEN_REFUSAL_H

#include <atomic>
#include <cstdint>

namespace adlib {

class ChosenRefusal {
public:
    // Restarts the count; the request with this 1-based ordinal is refused,
    // none for 0.
    void Choose(std::uint64_t ordinal) {
        counted_.store(0);
        refused_.store(false);
        chosen_.store(ordinal);
    }
    // Counts a request; true when it is the chosen one.
    bool Refuses() {
        if (counted_.fetch_add(1) + 1 != chosen_.load()) return false;
        refused_.store(true);
        return true;
    }
    // Requests since the last Choose, the refused one included.
    std::uint64_t counted() const { return counted_.load(); }
    // Whether the chosen request has been made.
    bool refused() const { return refused_.load(); }

private:
    std::atomic<std::uint64_t> counted_{0};
    std::atomic<std::uint64_t> chosen_{0};
    std::atomic<bool> refused_{false};
};

}  // namespace adlib

#endif
