// A recording's noise floor and its speech level, from the RMS of short
// frames: the floor is a low percentile of the frames' levels (the room
// between and around the words), the speech a high one. Both are figures
// of the signal as given, so a gain moves them alike and leaves their
// difference, the speech-to-noise ratio, as it is.
#ifndef ADLIB_TOOLS_BASE_NOISE_FLOOR_H
#define ADLIB_TOOLS_BASE_NOISE_FLOOR_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace adlib_tool {

constexpr double kFloorFrameMs = 20;
// Low enough that a trimmed clip, whose room lies only in its 50 ms ends
// and the gaps between words, still shows it.
constexpr double kFloorPercentile = 5;    // of the frames' levels, from the quietest
constexpr double kSpeechPercentile = 90;
constexpr std::size_t kFloorFramesNeeded = 10;  // under 200 ms there is no telling room from speech
// A frame of digital silence has no level; it counts as this, so that a
// take with silent padding has a floor far below any speech.
constexpr double kFloorQuietestDbfs = -120;
// A take whose speech lies less than this far above its floor is noisy
// (`--min-snr` sets it).
constexpr double kDefaultMinSnrDb = 30;

// A signal whose quiet frames lie less than this below its loud ones (a
// tone, a steady hum, hiss alone) has no pauses to show a floor: it is
// steady, and its floor is not known.
constexpr double kSteadyWithinDb = 6;

struct NoiseFloor {
    double floorDbfs = kFloorQuietestDbfs;
    double speechDbfs = kFloorQuietestDbfs;
    double snrDb() const { return speechDbfs - floorDbfs; }
    bool steady() const { return snrDb() < kSteadyWithinDb; }
};

// Fed samples in order (floats, full scale 1.0) at one rate; measures once
// every frame is in.
class NoiseFloorMeter {
public:
    explicit NoiseFloorMeter(unsigned rate);
    void Add(const float* samples, std::size_t count);
    // None for a signal under kFloorFramesNeeded frames.
    std::optional<NoiseFloor> Measure() const;

private:
    std::size_t frameLength_;
    double sum_ = 0;         // of squares in the frame being filled
    std::size_t filled_ = 0;
    std::vector<float> frameDb_;
};

}  // namespace adlib_tool

#endif
