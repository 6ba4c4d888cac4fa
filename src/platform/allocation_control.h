// Control of the counting allocator that the fault-injection build of the
// library uses in place of plain allocation (memory_failing.cpp). Test-only:
// the shipped library has neither.
#ifndef ADLIB_PLATFORM_ALLOCATION_CONTROL_H
#define ADLIB_PLATFORM_ALLOCATION_CONTROL_H

#include <cstdint>

namespace adlib {
namespace fault_injection {

// Restarts the request count; the request with this 1-based ordinal is
// refused (returns null). 0 refuses none.
void FailAllocation(std::uint64_t ordinal);

// Allocation requests since the last FailAllocation, the refused one included.
std::uint64_t AllocationsRequested();

// Whether the chosen request has been made and refused.
bool FailureInjected();

// Blocks allocated and not yet freed, over the whole process.
std::int64_t BlocksHeld();

}  // namespace fault_injection
}  // namespace adlib

#endif
