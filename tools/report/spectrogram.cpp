#include "report/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <fftw3.h>

#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

constexpr std::size_t kWindow = 512;
constexpr std::size_t kHop = 256;
constexpr std::size_t kBins = kWindow / 2;  // below Nyquist
constexpr double kSampleRate = adlib::kDeliveredRate;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

struct SpectrogramMaker::Plan {
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    std::vector<double> window;
    double fullScalePower = 1;
    // log2 of the mantissa's 256 steps from 0.5 to 1, at each step's middle:
    // with frexp's exponent a logarithm to within 0.01 dB, far finer than a
    // cell's 0.39 dB, for a fraction of std::log10's cost.
    double log2Mantissa[256];

    double Log2(double value) const {
        int exponent = 0;
        const double mantissa = std::frexp(value, &exponent);
        const int step = std::min(255, static_cast<int>((mantissa - 0.5) * 512));
        return exponent + log2Mantissa[step];
    }

    Plan() {
        in = fftw_alloc_real(kWindow);
        out = fftw_alloc_complex(kWindow / 2 + 1);
        if (in == nullptr || out == nullptr) throw std::runtime_error("cannot allocate the FFT buffers");
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(kWindow), in, out, FFTW_ESTIMATE);
        if (plan == nullptr) throw std::runtime_error("cannot plan the FFT");
        window.resize(kWindow);
        double sum = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / kWindow);
            sum += window[i];
        }
        // A full-scale sine at a bin's centre gives |X| = sum(window) / 2.
        fullScalePower = (sum / 2) * (sum / 2);
        for (int step = 0; step < 256; ++step) log2Mantissa[step] = std::log2(0.5 + (step + 0.5) / 512);
    }
    ~Plan() {
        if (plan != nullptr) fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
};

SpectrogramMaker::SpectrogramMaker(std::size_t rows, std::size_t maxFrames)
    : plan_(std::make_unique<Plan>()), rows_(rows), maxFrames_(std::max<std::size_t>(maxFrames, 1)) {
    if (rows_ == 0 || kBins % rows_ != 0) throw std::invalid_argument("spectrogram rows must divide 256");
}

SpectrogramMaker::~SpectrogramMaker() = default;

Spectrogram SpectrogramMaker::make(adlib::Samples samples) {
    Spectrogram result;
    result.rows = rows_;
    if (samples.empty()) return result;
    // A clip with more frames than the thumbnail holds has its windows
    // spread out: the hop grows so that the last window ends at the clip's
    // end. Windows then sample the clip rather than cover it, which is what
    // a thumbnail needs; the page draws the full spectrogram from the PCM.
    std::size_t hop = kHop;
    std::size_t frames = samples.size <= kWindow ? 1 : 1 + (samples.size - kWindow + kHop - 1) / kHop;
    if (frames > maxFrames_) {
        frames = maxFrames_;
        hop = maxFrames_ > 1 ? (samples.size - kWindow + maxFrames_ - 2) / (maxFrames_ - 1) : samples.size;
    }
    result.frames = frames;
    result.secondsPerFrame = static_cast<double>(hop) / kSampleRate;
    result.cells.assign(result.frames * rows_, '\0');
    const std::size_t binsPerRow = kBins / rows_;
    const double dbPerOctave = 10 * std::log10(2.0);
    const double scale = 255.0 / -kSpectrogramFloorDb;
    // Local copies, so the compiler knows no store below changes them.
    double* const in = plan_->in;
    const fftw_complex* const out = plan_->out;
    const double* const window = plan_->window.data();
    const double rowPower = static_cast<double>(binsPerRow) * plan_->fullScalePower;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::size_t start = frame * hop;
        if (start >= samples.size) break;
        const std::size_t present = std::min(kWindow, samples.size - start);
        const std::int16_t* from = samples.data + start;
        for (std::size_t i = 0; i < present; ++i) in[i] = from[i] * (window[i] / 32768.0);
        for (std::size_t i = present; i < kWindow; ++i) in[i] = 0.0;
        fftw_execute(plan_->plan);
        unsigned char* column = reinterpret_cast<unsigned char*>(&result.cells[frame * rows_]);
        for (std::size_t row = 0; row < rows_; ++row) {
            double power = 0;
            for (std::size_t bin = row * binsPerRow; bin < (row + 1) * binsPerRow; ++bin)
                power += out[bin][0] * out[bin][0] + out[bin][1] * out[bin][1];
            power /= rowPower;
            const double db = power > 0 ? dbPerOctave * plan_->Log2(power) : kSpectrogramFloorDb;
            const double level = std::clamp((db - kSpectrogramFloorDb) * scale, 0.0, 255.0);
            column[row] = static_cast<unsigned char>(level + 0.5);
        }
    }
    return result;
}

}  // namespace adlib_tool
