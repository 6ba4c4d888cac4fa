// Control of the fault-injection build of the library, which the
// reliability tests link: a counting allocator in place of plain allocation
// (memory_failing.cpp) and, on POSIX hosts, failing host calls in place of
// the real ones (host_calls_failing.cpp). Each counts what it is asked and
// refuses the request or call with a chosen 1-based ordinal; 0 refuses
// none. Test-only: the shipped library has none of it.
#ifndef ADLIB_PLATFORM_FAULT_INJECTION_H
#define ADLIB_PLATFORM_FAULT_INJECTION_H

#include <cstdint>

namespace adlib {
namespace fault_injection {

// The allocator. A refused request returns null.
void FailAllocation(std::uint64_t ordinal);  // restarts the count
// Allocation requests since the last FailAllocation, the refused one included.
std::uint64_t AllocationsRequested();
// Whether the chosen request has been made and refused.
bool FailureInjected();
// Blocks allocated and not yet freed, over the whole process.
std::int64_t BlocksHeld();

// The file layer's host calls. A refused call fails as the host fails it,
// with errno EIO. A refused read, seek or tell breaks its stream as a
// failing disk does: every later read on it gives nothing and every seek
// or tell fails, so that the stream ends where the refused call stood.
void FailHostCall(std::uint64_t ordinal);  // restarts the count
// Host calls since the last FailHostCall, the refused one included.
std::uint64_t HostCallsMade();
// The call that was refused, or null while none has been.
struct RefusedHostCall {
    const char* name;     // "open", "fstat", "fcntl", "fdopen", "fread", "fseeko", "ftello"
    std::int64_t offset;  // a stream call's position in its file; -1 for the others
};
const RefusedHostCall* HostCallRefused();

}  // namespace fault_injection
}  // namespace adlib

#endif
