// Control of the failing host calls that the fault-injection build of the
// library makes in place of the real ones (host_calls_failing.cpp). Each
// call of the file layer is counted, and the one with a chosen ordinal is
// refused as the host refuses it, with errno EIO. A refused read, seek or
// tell breaks its stream as a failing disk does: every later read on it
// gives nothing and every seek or tell fails, so that the stream ends where
// the refused call stood. Test-only: the shipped library has neither, and
// builds for POSIX hosts only.
#ifndef ADLIB_PLATFORM_HOST_CALL_CONTROL_H
#define ADLIB_PLATFORM_HOST_CALL_CONTROL_H

#include <cstdint>

namespace adlib {
namespace fault_injection {

// Restarts the call count; the call with this 1-based ordinal is refused.
// 0 refuses none.
void FailHostCall(std::uint64_t ordinal);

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
