// Every heap block of the library is taken and given back here, so that a
// test build can substitute an allocator that fails on demand.
#ifndef ADLIB_PLATFORM_MEMORY_H
#define ADLIB_PLATFORM_MEMORY_H

#include <cstddef>

namespace adlib {

// A block of `size` bytes, or null. A size of 0 still yields a valid block.
void* AllocateBlock(std::size_t size);

// A block of `size` zero bytes, or null. Large blocks come from the host
// already zeroed, so untouched pages cost no memory.
void* AllocateZeroedBlock(std::size_t size);

// Releases a block from either allocation; null is ignored.
void FreeBlock(void* block);

}  // namespace adlib

#endif
