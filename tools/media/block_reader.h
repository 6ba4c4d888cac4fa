// Reads a recording and mixes it down to one channel on a thread of its
// own, a few blocks ahead of the caller: decoding and file reading then
// overlap the resampling instead of adding to it. Or, where the caller's
// own threads keep every core busy, on the caller's thread as it asks.
#ifndef ADLIB_TOOLS_MEDIA_BLOCK_READER_H
#define ADLIB_TOOLS_MEDIA_BLOCK_READER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "media/conform.h"
#include "media/recording_reader.h"
#include "media/source_scan.h"

namespace adlib_tool {

class MonoBlockReader {
public:
    // `ahead` false reads each block when Next asks for it, on no thread
    // of its own; the blocks are the same.
    MonoBlockReader(RecordingReader& reader, const ChannelChoice& channel, std::size_t blockFrames, bool ahead = true);
    // Stops the thread, also when the caller gave up early.
    ~MonoBlockReader();
    MonoBlockReader(const MonoBlockReader&) = delete;
    MonoBlockReader& operator=(const MonoBlockReader&) = delete;

    // The next block of mono samples into `block`; false at the end.
    // Rethrows what reading failed with.
    bool Next(std::vector<float>& block);
    // What the reading noticed (non-finite samples, set to 0 in the blocks;
    // clipped runs; channel energies): complete once Next returned false.
    const SourceScan& scan() const { return scan_; }

private:
    void Run();
    // Reads and mixes the next block into `block`; the frames read, 0 at
    // the end (where the scan is finished).
    std::size_t ReadBlock(std::vector<float>& block);

    RecordingReader& reader_;
    ChannelChoice channel_;
    std::size_t blockFrames_;
    SourceScan scan_;
    std::vector<float> interleaved_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> ready_;
    std::vector<std::vector<float>> spare_;
    bool ended_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace adlib_tool

#endif
