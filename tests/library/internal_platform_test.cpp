// The host layer's own limits, which the library's callers never reach
// because they refuse long paths and empty blocks before calling it.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_access.h"
#include "platform/memory.h"

namespace {

TEST(HostLayer, PathOfTheWholeBufferOrMoreIsNotOpened) {
    const std::string tooLong(260, 'a');
    EXPECT_EQ(adlib::OpenFileForReading(tooLong.c_str()), nullptr);
}

TEST(HostLayer, ZeroByteBlocksAreValid) {
    void* plain = adlib::AllocateBlock(0);
    void* zeroed = adlib::AllocateZeroedBlock(0);
    EXPECT_NE(plain, nullptr);
    EXPECT_NE(zeroed, nullptr);
    adlib::FreeBlock(plain);
    adlib::FreeBlock(zeroed);
}

}  // namespace
