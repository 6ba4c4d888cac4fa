// Integrated loudness (EBU R128) and true peak of a mono signal, fed in
// blocks so that a recording of any length is measured in constant memory.
#ifndef ADLIB_TOOLS_MEDIA_LOUDNESS_METER_H
#define ADLIB_TOOLS_MEDIA_LOUDNESS_METER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <ebur128.h>

#include "media/loudness_method.h"

namespace adlib_tool {

struct Loudness {
    LoudnessMethod method = LoudnessMethod::Silent;
    double lufs = 0;       // -infinity when silent
    double seconds = 0;    // the length measured
};

class LoudnessMeter {
public:
    // Throws std::runtime_error when libebur128 cannot set up the state.
    // Without `truePeak` the meter skips the 4x oversampling (most of its
    // cost) and TruePeakDb() is -infinity; it then also keeps the first
    // 400 ms to itself until they are whole (the gated measure has
    // nothing to gate before), so that a shorter clip costs only its
    // ungated figure, and sets up its state only then (throwing then).
    explicit LoudnessMeter(unsigned sampleRate, bool truePeak = true);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Samples in [-1, 1) (float) or as 16-bit PCM.
    void Add(const float* samples, std::size_t count);
    void Add(const std::int16_t* samples, std::size_t count);

    // Integrated loudness in LUFS; -infinity for silence or too little
    // audio to gate (under 400 ms).
    double IntegratedLufs() const;
    // The integrated loudness, or for a clip under 400 ms the ungated one.
    Loudness Measure() const;
    // True peak (4x oversampled) in dBTP; -infinity for digital silence.
    double TruePeakDb() const;

private:
    struct StateDeleter {
        void operator()(ebur128_state* state) const;
    };
    // Sets up the loudness-only state and feeds it the first 400 ms.
    void StartGating();

    std::unique_ptr<ebur128_state, StateDeleter> state_;
    unsigned rate_;
    std::uint64_t count_ = 0;
    std::vector<float> start_;  // the first 400 ms, for the ungated figure
    bool gating_;               // the state has every sample so far
};

}  // namespace adlib_tool

#endif
