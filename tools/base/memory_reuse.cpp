/*
 * Fixes glibc's two malloc thresholds, which also stops its own adjusting of them; mallopt takes
 * ints, so sizes must fit one.
 */
#include "base/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace adlib_tool {

void KeepFreedMemoryForReuse(std::size_t mappedFrom, std::size_t trimmedFrom) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(mappedFrom));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimmedFrom));
#else
    (void)mappedFrom;
    (void)trimmedFrom;
#endif
}

}  // namespace adlib_tool
