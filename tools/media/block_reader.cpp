/*
 * Delivers a recording as blocks of mono samples, read either on the caller's thread or by a
 * worker that fills a queue ahead of it. Next takes blocks from the queue and hands used buffers
 * back as spares. One mutex and one condition variable guard the queue, the spares and the end,
 * stop and failure state. ReadBlock runs outside the lock, so the reader and the scan belong to
 * the worker until it has ended.
 */
#include "media/block_reader.h"

#include <algorithm>

namespace adlib_tool {
namespace {

// Bounds the memory held by a slow caller: the worker waits while this many blocks are ready.
constexpr std::size_t kBlocksAhead = 8;

// Samples lie frame by frame: with 3 channels, channel 1 of frame 2 is at 2 * 3 + 1 = 7. Mixing
// takes the mean, so 0.6 and 0.2 give 0.4.
void MixDown(const std::vector<float>& interleaved, std::size_t frames, unsigned channels,
             const ChannelChoice& channel, std::vector<float>& mono) {
    mono.resize(frames);
    if (channel.mix && channels == 2) {
        for (std::size_t i = 0; i < frames; ++i) mono[i] = (interleaved[2 * i] + interleaved[2 * i + 1]) * 0.5f;
    } else if (channel.mix) {
        const float share = 1.0f / static_cast<float>(channels);
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (unsigned c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
            mono[i] = sum * share;
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) mono[i] = interleaved[i * channels + channel.index];
    }
}

}  // namespace

// A mono recording is read straight into the caller's block and needs no interleaved buffer. The
// thread starts in the body, once every member it uses exists.
MonoBlockReader::MonoBlockReader(RecordingReader& reader, const ChannelChoice& channel, std::size_t blockFrames,
                                 bool ahead)
    : reader_(reader),
      channel_(channel),
      blockFrames_(blockFrames),
      scan_(reader.info().channels),
      interleaved_(reader.info().channels == 1 ? 0 : blockFrames * reader.info().channels) {
    if (ahead) thread_ = std::thread([this] { Run(); });
}

MonoBlockReader::~MonoBlockReader() {
    if (!thread_.joinable()) return;
    {
        // Set under the lock, or the worker could test the flag, miss the notification and wait
        // forever.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool MonoBlockReader::Next(std::vector<float>& block) {
    if (!thread_.joinable()) {
        if (ended_) return false;
        ended_ = ReadBlock(block) == 0;
        return !ended_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
    // Blocks read before a failure are delivered first; the failure is rethrown once the queue is
    // empty.
    if (ready_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        return false;
    }
    // The caller's old block goes back to the reader for reuse.
    if (block.capacity() > 0) spare_.push_back(std::move(block));
    block = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

std::size_t MonoBlockReader::ReadBlock(std::vector<float>& block) {
    std::size_t frames = 0;
    if (reader_.info().channels == 1) {
        block.resize(blockFrames_);
        frames = reader_.ReadFloat(block.data(), blockFrames_);
        block.resize(frames);
        scan_.Add(block.data(), frames);
    } else {
        frames = reader_.ReadFloat(interleaved_.data(), blockFrames_);
        scan_.Add(interleaved_.data(), frames);
        MixDown(interleaved_, frames, reader_.info().channels, channel_, block);
    }
    if (frames == 0) scan_.Finish();
    return frames;
}

void MonoBlockReader::Run() {
    try {
        for (;;) {
            std::vector<float> block;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return ready_.size() < kBlocksAhead || stopping_; });
                if (stopping_) return;
                if (!spare_.empty()) {
                    block = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            // Read without the lock, so that Next can take ready blocks meanwhile.
            const std::size_t frames = ReadBlock(block);
            std::lock_guard<std::mutex> lock(mutex_);
            if (frames == 0) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            ready_.push_back(std::move(block));
            changed_.notify_all();
        }
    } catch (...) {
        // An exception leaving the thread would terminate the program. Setting ended_ as well
        // wakes a caller waiting in Next.
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        ended_ = true;
        changed_.notify_all();
    }
}

}  // namespace adlib_tool
