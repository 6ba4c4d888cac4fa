// Chunk skips on Windows, where long has 32 bits: a chunk size of 2^31 or
// more must still move the read position forward, so that the search for
// "data" runs off the end of the file instead of going back and round.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "adlib.h"
#include "platform/file_access.h"
#include "wave_fixture.h"

namespace {

using adlib_test::Bytes;

// Runs `load` and returns its result. A load that loops would hang the
// whole run, so one that has not returned after a generous minute ends the
// program with a failure instead.
std::int32_t ResultOrAbort(std::int32_t (*load)(const std::string&), const std::string& name) {
    std::packaged_task<std::int32_t(const std::string&)> task(load);
    std::future<std::int32_t> result = task.get_future();
    std::thread worker(std::move(task), name);
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "the load of %s never returned: the chunk search loops\n", name.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
    return result.get();
}

AudioClip lastClip;

std::int32_t LoadStreamed(const std::string& name) {
    lastClip = AudioClip{};
    return ADLIB_LoadAudio(name.c_str(), &lastClip, 0);
}

TEST(ChunkSkip, SizesOfTwoGigabytesAndMoreSkipForwardPastTheEnd) {
    // The "data" chunk right behind the huge chunk must not be found: a
    // correct skip jumps over it and beyond the end of the file. A 32-bit
    // seek would instead fail (2^31 is -2^31 as a long, before the start)
    // and find it, or move back onto the huge chunk's header and loop.
    const std::uint32_t sizes[] = {0x80000000u, 0x80000001u, 0xFFFFFFF8u, 0xFFFFFFFFu};
    adlib_test::TempDir dir;
    for (const std::uint32_t size : sizes) {
        SCOPED_TRACE(testing::Message() << std::hex << "chunk size 0x" << size);
        adlib_test::WaveDescription wave;
        wave.chunks = {adlib_test::FormatChunk(adlib_test::PcmFormat()),
                       adlib_test::OtherChunk("huge", Bytes(8, 0x11), size),
                       adlib_test::DataChunk(Bytes{1, 2, 3, 4})};
        const std::string name = adlib_test::WriteWave(dir, "huge.wav", wave);

        EXPECT_EQ(ResultOrAbort(LoadStreamed, name), ADLIB_ERR_NO_DATA_CHUNK);
        EXPECT_EQ(lastClip.stream, nullptr);
        EXPECT_EQ(lastClip.formatTag, 1);
        ADLIB_ClearAudio(&lastClip);
    }
}

TEST(ChunkSkip, FileLayerMovesForwardByTheFullUnsignedSize) {
    adlib_test::TempDir dir;
    const auto file = dir.Write("small.bin", Bytes(16, 0));
    std::FILE* stream = adlib::OpenFileForReading(file.string().c_str());
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 8, SEEK_SET), 0);
    adlib::SkipForward(stream, 0x80000000u);
    EXPECT_EQ(_ftelli64(stream), 8 + 0x80000000LL);
    adlib::SkipForward(stream, 0xFFFFFFFFu);
    EXPECT_EQ(_ftelli64(stream), 8 + 0x80000000LL + 0xFFFFFFFFLL);
    unsigned char byte = 0;
    EXPECT_EQ(std::fread(&byte, 1, 1, stream), 0u);
    EXPECT_NE(std::feof(stream), 0);
    std::fclose(stream);
}

}  // namespace
