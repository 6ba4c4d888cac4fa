/*
 * Passes blocks of float samples from a producer to one worker thread that feeds the meter. One
 * mutex guards the queue and the flags, and one condition variable serves both sides, hence
 * notify_all throughout. The meter itself is used outside the lock, so its results may be read
 * only after Finish, with no Add in between.
 */
#include "media/background_meter.h"

namespace adlib_tool {
namespace {

constexpr std::size_t kQueuedBlocks = 16;

}  // namespace

// thread_ is declared last, so the mutex, queue and flags exist before Run uses them.
BackgroundMeter::BackgroundMeter(LoudnessMeter& meter) : meter_(meter), thread_([this] { Run(); }) {}

BackgroundMeter::~BackgroundMeter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundMeter::Add(const std::int16_t* samples, std::size_t count) {
    // As libebur128 takes 16-bit samples: over 32768, exactly in a float.
    std::vector<float> block(count);
    // For example, -32768 becomes -1 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
    Queue(std::move(block));
}

void BackgroundMeter::Add(const float* samples, std::size_t count) { Queue(std::vector<float>(samples, samples + count)); }

void BackgroundMeter::Queue(std::vector<float> block) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure also ends the wait, and from then on blocks are dropped.
    changed_.wait(lock, [this] { return queue_.size() < kQueuedBlocks || failure_; });
    if (failure_) return;  // reported by Finish
    queue_.push_back(std::move(block));
    lock.unlock();
    changed_.notify_all();
}

void BackgroundMeter::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: the last block leaves it before it is measured, and busy_
    // covers that time.
    changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

void BackgroundMeter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        if (queue_.empty()) return;
        std::vector<float> block = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        changed_.notify_all();
        try {
            meter_.Add(block.data(), block.size());
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace adlib_tool
