/*
 * Converts one channel of float samples through libsoxr and holds the total output to a length
 * fixed at construction. Process feeds blocks in order and Finish drains the filter once at the
 * end; both use Run, which fills the shared buffer out_ and adds to produced_. Run cuts output
 * beyond expected_, and Finish fills up what is missing.
 */
#include "media/resampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace adlib_tool {

// ratio_ is declared before expected_ and so is ready for its initialiser. 48000 frames from 44100
// to 16000 Hz give 17414.97, rounded to 17415.
Resampler::Resampler(unsigned inputRate, unsigned outputRate, std::uint64_t inputFrames)
    : ratio_(static_cast<double>(outputRate) / inputRate),
      expected_(static_cast<std::uint64_t>(std::llround(static_cast<double>(inputFrames) * ratio_))) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, SOXR_ROLLOFF_NONE);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_ = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr || soxr_ == nullptr) {
        // The destructor will not run after a throw here, so a handle already made is released
        // first.
        if (soxr_) soxr_delete(soxr_);
        throw std::runtime_error(std::string("libsoxr cannot convert ") + std::to_string(inputRate) + " Hz to " +
                                 std::to_string(outputRate) + " Hz: " + (error ? error : "unknown error"));
    }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

// A null `in` tells soxr that the input has ended.
std::size_t Resampler::Run(const float* in, std::size_t count) {
    // Room for what this input yields and what the filter held back.
    const std::size_t room = static_cast<std::size_t>(std::ceil(count * ratio_)) + 4096;
    if (out_.size() < room) out_.resize(room);
    std::size_t used = 0;
    std::size_t done = 0;
    for (;;) {
        std::size_t consumed = 0;
        std::size_t made = 0;
        const soxr_error_t error = soxr_process(soxr_, in ? in + used : nullptr, in ? count - used : 0, &consumed,
                                                out_.data() + done, out_.size() - done, &made);
        if (error) throw std::runtime_error(std::string("libsoxr failed: ") + error);
        used += consumed;
        done += made;
        // With input, a completely filled buffer may mean that more output is waiting, so the loop
        // ends only with room to spare. When draining, it ends once a call makes nothing.
        if (in ? used >= count && done < out_.size() : made == 0) break;
        if (done == out_.size()) out_.resize(out_.size() * 2);
    }
    // Never more than the exact length: soxr's flush may add a sample.
    if (produced_ + done > expected_) done = static_cast<std::size_t>(expected_ - std::min(expected_, produced_));
    // Counted after the cut, so produced_ never passes expected_ and the subtraction in Finish
    // cannot wrap.
    produced_ += done;
    return done;
}

// An empty block still needs a non-null pointer, or Run would start the final drain.
const float* Resampler::Process(const float* in, std::size_t count, std::size_t& samples) {
    samples = Run(in, count);
    return out_.data();
}

const float* Resampler::Finish(std::size_t& samples) {
    samples = Run(nullptr, 0);
    // soxr's flush may also fall a sample short; the last one is repeated.
    if (produced_ < expected_) {
        const std::size_t missing = static_cast<std::size_t>(expected_ - produced_);
        // If the drain gave nothing there is no sample here to repeat, and the gap is filled with
        // zeros.
        const float last = samples > 0 ? out_[samples - 1] : 0.0f;
        if (out_.size() < samples + missing) out_.resize(samples + missing);
        std::fill(out_.begin() + static_cast<std::ptrdiff_t>(samples),
                  out_.begin() + static_cast<std::ptrdiff_t>(samples + missing), last);
        samples += missing;
        produced_ = expected_;
    }
    return out_.data();
}

}  // namespace adlib_tool
