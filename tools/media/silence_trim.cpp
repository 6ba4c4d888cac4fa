/*
 * Writes stored samples on to a sink and works out how much silence to cut at each end. Until the
 * first sound, Put only holds the newest part of the silence; from then on it writes every sample
 * and notes the byte where the last sound ends. KeptBytes and trailingCut measure from that note,
 * so their answers are final only after the last Put.
 */
#include "media/silence_trim.h"

#include <algorithm>
#include <cmath>

namespace adlib_tool {

// The small subtraction keeps rounding noise from lifting an exact level by one. -50 dBFS gives
// 103.6, so 104. The floor of 1 leaves digital zero as silence; the ceiling of 32769 lies above
// every 16-bit magnitude.
int SilenceLevelOf(double dbfs) {
    const double level = std::ceil(32768.0 * std::pow(10.0, dbfs / 20.0) - 1e-9);
    return static_cast<int>(std::clamp(level, 1.0, 32769.0));
}

SilenceTrimmer::SilenceTrimmer(ClipSink& writer, bool trim, unsigned rate, std::size_t bytesPerSample, int below)
    : writer_(writer), trim_(trim), below_(below), keep_(rate * kKeptSilenceMs / 1000), bytesPerSample_(bytesPerSample) {}

void SilenceTrimmer::Put(const std::uint8_t* stored, const int* levels, std::size_t count) {
    if (!trim_) {
        writer_.Write(stored, count * bytesPerSample_);
        return;
    }
    std::size_t from = 0;
    if (!soundSeen_) {
        std::size_t first = 0;
        while (first < count && levels[first] < below_) ++first;
        if (first == count) {
            // Still silence: keep only its last 50 ms.
            held_.insert(held_.end(), stored, stored + count * bytesPerSample_);
            const std::size_t limit = keep_ * bytesPerSample_;
            if (held_.size() > limit) {
                leadingCut_ += (held_.size() - limit) / bytesPerSample_;
                held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(limit));
            }
            return;
        }
        soundSeen_ = true;
        // The kept lead-in: the end of what was held, then this block's
        // silence before the first sound.
        const std::size_t fromBlock = std::min(first, keep_);
        // With keep_ at 2400, 2400 samples held and 1000 silent ones opening this block, 1000 come
        // from the block and 1400 from held_, and leadingCut_ grows by 1000.
        const std::size_t fromHeld = std::min(held_.size() / bytesPerSample_, keep_ - fromBlock);
        leadingCut_ += held_.size() / bytesPerSample_ - fromHeld + (first - fromBlock);
        writer_.Write(held_.data() + held_.size() - fromHeld * bytesPerSample_, fromHeld * bytesPerSample_);
        held_.clear();
        held_.shrink_to_fit();
        from = first - fromBlock;
    }
    const std::uint64_t blockStart = writer_.dataBytes();
    writer_.Write(stored + from * bytesPerSample_, (count - from) * bytesPerSample_);
    for (std::size_t i = count; i > from; --i) {
        if (levels[i - 1] >= below_) {
            // i is one past the loud sample, so this is the byte after it. A block without sound
            // leaves soundEnd_ where it was.
            soundEnd_ = blockStart + (i - from) * bytesPerSample_;
            break;
        }
    }
}

std::uint64_t SilenceTrimmer::KeptBytes() const {
    if (!trim_ || !soundSeen_) return writer_.dataBytes();
    return std::min<std::uint64_t>(writer_.dataBytes(), soundEnd_ + keep_ * bytesPerSample_);
}

std::uint64_t SilenceTrimmer::trailingCut() const {
    if (!trim_ || !soundSeen_) return 0;
    return (writer_.dataBytes() - std::min<std::uint64_t>(writer_.dataBytes(), soundEnd_ + keep_ * bytesPerSample_)) /
           bytesPerSample_;
}

}  // namespace adlib_tool
