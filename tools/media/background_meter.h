// Feeds a LoudnessMeter from a thread of its own, so that measuring the
// loudness and true peak of a signal costs little time beside producing it
// (libebur128's true peak is as costly as the resampling). Blocks are
// copied into a short queue; Add waits when the meter is behind.
#ifndef ADLIB_TOOLS_MEDIA_BACKGROUND_METER_H
#define ADLIB_TOOLS_MEDIA_BACKGROUND_METER_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "media/loudness_meter.h"

namespace adlib_tool {

class BackgroundMeter {
public:
    explicit BackgroundMeter(LoudnessMeter& meter);
    // Stops the thread; what was queued is measured first.
    ~BackgroundMeter();
    BackgroundMeter(const BackgroundMeter&) = delete;
    BackgroundMeter& operator=(const BackgroundMeter&) = delete;

    void Add(const std::int16_t* samples, std::size_t count);
    void Add(const float* samples, std::size_t count);
    // Waits until every block is measured; rethrows the meter's failure.
    void Finish();

private:
    void Run();
    void Queue(std::vector<float> block);

    LoudnessMeter& meter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> queue_;
    bool ending_ = false;
    bool busy_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace adlib_tool

#endif
