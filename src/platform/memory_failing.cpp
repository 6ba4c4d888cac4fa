// Test-only allocator behind the same interface as memory.cpp: it counts
// every allocation request, can be told to refuse one chosen request, and
// keeps the number of blocks still held so that a test can prove every
// path gives back what it took. Only the fault-injection archive used by
// the reliability tests is built from this file; the shipped library keeps
// plain allocation and nothing here can be switched on at run time.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/chosen_refusal.h"
#include "platform/fault_injection.h"
#include "platform/memory.h"

namespace adlib {
namespace {

ChosenRefusal requests;
std::atomic<std::int64_t> held{0};

void* Track(void* block) {
    if (block != nullptr) held.fetch_add(1);
    return block;
}

}  // namespace

namespace fault_injection {

void FailAllocation(std::uint64_t ordinal) { requests.Choose(ordinal); }

std::uint64_t AllocationsRequested() { return requests.counted(); }

bool FailureInjected() { return requests.refused(); }

std::int64_t BlocksHeld() { return held.load(); }

}  // namespace fault_injection

void* AllocateBlock(std::size_t size) {
    if (requests.Refuses()) return nullptr;
    return Track(std::malloc(size != 0 ? size : 1));
}

void* AllocateZeroedBlock(std::size_t size) {
    if (requests.Refuses()) return nullptr;
    return Track(std::calloc(size != 0 ? size : 1, 1));
}

void FreeBlock(void* block) {
    if (block == nullptr) return;
    held.fetch_sub(1);
    std::free(block);
}

}  // namespace adlib
