#include "media/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace adlib_tool {

// ebur128_destroy takes the address of the pointer and sets it to null; here that is only the
// local copy.
void LoudnessMeter::StateDeleter::operator()(ebur128_state* state) const {
    ebur128_destroy(&state);
}

namespace {

constexpr double kSilentBelowLufs = -70;

// The length of one gating block, for instance 6400 samples at 16000 Hz.
std::size_t BlockSamples(unsigned rate) { return static_cast<std::size_t>(rate) * 400 / 1000; }

}  // namespace

LoudnessMeter::LoudnessMeter(unsigned sampleRate, bool truePeak) : rate_(sampleRate), gating_(truePeak) {
    if (!truePeak) return;
    state_.reset(ebur128_init(1, sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!state_) throw std::runtime_error("cannot set up the loudness measurement");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::StartGating() {
    state_.reset(ebur128_init(1, rate_, EBUR128_MODE_I));
    if (!state_) throw std::runtime_error("cannot set up the loudness measurement");
    // The kept samples are the ones given (16-bit ones as exact floats),
    // so the state holds what it would have been fed from the start.
    if (!start_.empty() && ebur128_add_frames_float(state_.get(), start_.data(), start_.size()) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
    gating_ = true;
}

void LoudnessMeter::Add(const float* samples, std::size_t count) {
    const std::size_t kept = std::min(count, BlockSamples(rate_) - start_.size());
    start_.insert(start_.end(), samples, samples + kept);
    count_ += count;
    if (!gating_) {
        if (start_.size() < BlockSamples(rate_)) return;
        StartGating();
        samples += kept;
        count -= kept;
    }
    if (count > 0 && ebur128_add_frames_float(state_.get(), samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
}

void LoudnessMeter::Add(const std::int16_t* samples, std::size_t count) {
    const std::size_t kept = std::min(count, BlockSamples(rate_) - start_.size());
    const std::size_t from = start_.size();
    start_.resize(from + kept);
    float* const to = start_.data() + from;
    for (std::size_t i = 0; i < kept; ++i) to[i] = static_cast<float>(samples[i]) / 32768.0f;
    count_ += count;
    if (!gating_) {
        if (start_.size() < BlockSamples(rate_)) return;
        StartGating();
        samples += kept;
        count -= kept;
    }
    if (count > 0 && ebur128_add_frames_short(state_.get(), samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
}

Loudness LoudnessMeter::Measure() const {
    Loudness loudness;
    loudness.seconds = static_cast<double>(count_) / rate_;
    loudness.lufs = IntegratedLufs();
    if (std::isfinite(loudness.lufs)) {
        loudness.method = LoudnessMethod::Gated;
        return loudness;
    }
    // A clip with a full block was already judged by the gate, so no finite figure means silence;
    // an empty one has nothing to measure. Both return with the default method, Silent. Past this
    // point `start_` holds the entire clip.
    if (count_ == 0 || count_ >= BlockSamples(rate_)) return loudness;
    // libebur128's window loudness is the K-weighted mean square of the
    // last `window` ms. The window is whole milliseconds, so the clip goes
    // in behind zeros that fill it to a whole window (the filter at rest
    // gives zeros for them), and the mean is taken back to the clip's own
    // length.
    const std::size_t samples = start_.size();
    // Rounds up to whole milliseconds: 1000 samples at 11025 Hz need 91 ms, which is 1003 samples,
    // so 3 zeros go in front.
    unsigned long window = static_cast<unsigned long>((samples * 1000 + rate_ - 1) / rate_);
    while (static_cast<std::size_t>(rate_) * window / 1000 < samples) ++window;
    const std::size_t windowSamples = static_cast<std::size_t>(rate_) * window / 1000;
    std::unique_ptr<ebur128_state, StateDeleter> state(ebur128_init(1, rate_, EBUR128_MODE_M));
    // libebur128 keeps at least 400 ms in this mode, and says "no change"
    // when asked for no more than that.
    if (!state) throw std::runtime_error("cannot set up the loudness measurement");
    const int set = ebur128_set_max_window(state.get(), window);
    if (set != EBUR128_SUCCESS && set != EBUR128_ERROR_NO_CHANGE)
        throw std::runtime_error("cannot set up the loudness measurement");
    std::vector<float> padded(windowSamples - samples, 0.0f);
    padded.insert(padded.end(), start_.begin(), start_.end());
    double lufs = 0;
    if (ebur128_add_frames_float(state.get(), padded.data(), padded.size()) != EBUR128_SUCCESS ||
        ebur128_loudness_window(state.get(), window, &lufs) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness measurement failed");
    // The zeros thinned the mean, so it is scaled back by the ratio of lengths: 1003 to 1000 adds
    // about 0.013 dB.
    lufs += 10.0 * std::log10(static_cast<double>(windowSamples) / static_cast<double>(samples));
    // An all-zero clip gives no finite figure; it and anything at or below the threshold keep the
    // method Silent.
    if (!std::isfinite(lufs) || lufs <= kSilentBelowLufs) {
        loudness.lufs = -std::numeric_limits<double>::infinity();
        return loudness;
    }
    loudness.method = LoudnessMethod::Ungated;
    loudness.lufs = lufs;
    return loudness;
}

double LoudnessMeter::IntegratedLufs() const {
    double lufs = 0;
    if (!state_ || ebur128_loudness_global(state_.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::TruePeakDb() const {
    double peak = 0;
    if (!state_ || ebur128_true_peak(state_.get(), 0, &peak) != EBUR128_SUCCESS || peak <= 0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(peak);
}

}  // namespace adlib_tool
