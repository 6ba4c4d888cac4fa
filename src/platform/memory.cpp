#include "platform/memory.h"

#include <cstdlib>

namespace adlib {

// malloc(0) may return null on some hosts; one byte keeps "0 bytes" valid.
void* AllocateBlock(std::size_t size) { return std::malloc(size != 0 ? size : 1); }

void* AllocateZeroedBlock(std::size_t size) { return std::calloc(size != 0 ? size : 1, 1); }

void FreeBlock(void* block) { std::free(block); }

}  // namespace adlib
