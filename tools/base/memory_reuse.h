// The allocator's thresholds for a command that frees and allocates the
// same large blocks over and over (a build's clip buffers, a report's
// clips and data URIs). With glibc's defaults every block above 128 KiB is
// a fresh mapping, unmapped again when freed, and freed memory at the top
// of a heap goes back to the system: each one faults its pages in anew.
// Raised thresholds keep them for the next use. Elsewhere nothing changes.
#ifndef ADLIB_TOOLS_BASE_MEMORY_REUSE_H
#define ADLIB_TOOLS_BASE_MEMORY_REUSE_H

#include <cstddef>

namespace adlib_tool {

// Blocks below `mappedFrom` bytes come from the heap, and the heap gives
// memory back only beyond `trimmedFrom` bytes free at its top.
void KeepFreedMemoryForReuse(std::size_t mappedFrom, std::size_t trimmedFrom);

}  // namespace adlib_tool

#endif
