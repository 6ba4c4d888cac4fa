// A thumbnail spectrogram of a 16 kHz clip, small enough to send with every
// item of a large voice whose page holds no audio: 512-sample Hann windows
// (32 ms) every 256 samples (16 ms), spread further apart to fit a number of frames,
// the 256 bins below 8 kHz pooled into rows of equal width, each cell the
// power in dB relative to a full-scale sine mapped from -100..0 dB onto
// 0..255. Computed with FFTW.
#ifndef ADLIB_TOOLS_REPORT_SPECTROGRAM_H
#define ADLIB_TOOLS_REPORT_SPECTROGRAM_H

#include <cstddef>
#include <memory>
#include <string>

#include "adlib.hpp"

namespace adlib_tool {

struct Spectrogram {
    std::size_t frames = 0;
    std::size_t rows = 0;
    double secondsPerFrame = 0;  // the hop; grows when a long clip's windows are spread out
    std::string cells;           // frames * rows bytes, frame by frame, row 0 = lowest band
};

constexpr double kSpectrogramFloorDb = -100;

// One FFTW plan, reused for every clip of a report.
class SpectrogramMaker {
public:
    // `rows` must divide 256; a clip with more than `maxFrames` frames has
    // its windows spread out to fit.
    SpectrogramMaker(std::size_t rows, std::size_t maxFrames);
    ~SpectrogramMaker();
    SpectrogramMaker(const SpectrogramMaker&) = delete;
    SpectrogramMaker& operator=(const SpectrogramMaker&) = delete;

    Spectrogram make(adlib::Samples samples);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
    std::size_t rows_;
    std::size_t maxFrames_;
};

}  // namespace adlib_tool

#endif
