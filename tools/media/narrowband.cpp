/*
 * Compares a signal's energy after a cascade of high-pass sections with its energy before, as a
 * ratio in dB. The coefficients hold for 16 kHz input only, and the filter starts at rest on each
 * call, so calls share no state.
 */
#include "media/narrowband.h"

#include <cmath>

namespace adlib_tool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 16000.0;
constexpr double kCutoff = 5000.0;
constexpr int kOrder = 8;  // four second-order sections

struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A Butterworth high-pass as second-order sections, each with the Q of one
// pole pair (the bilinear transform's design).
Section HighPassSection(int pair) {
    // Pairs 0 to 3 give angles of 11.25, 33.75, 56.25 and 78.75 degrees, so Q runs from about 2.56
    // down to 0.51.
    const double theta = kPi * (2 * pair + 1) / (2.0 * kOrder);
    const double q = 1.0 / (2.0 * std::sin(theta));
    const double w0 = 2.0 * kPi * kCutoff / kRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    const double a0 = 1.0 + alpha;
    // Divided through by a0, which Step therefore leaves out.
    Section s{(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    return s;
}

}  // namespace

double HighBandShareDb(const std::int16_t* samples, std::size_t count) {
    Section sections[kOrder / 2] = {HighPassSection(0), HighPassSection(1), HighPassSection(2), HighPassSection(3)};
    double whole = 0.0;
    double high = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double x = samples[i];
        whole += x * x;
        for (Section& s : sections) x = s.Step(x);
        high += x * x;
    }
    // Also covers a count of 0, which would otherwise divide zero by zero.
    if (whole <= 0.0) return -200.0;
    if (high <= 0.0) return -200.0;
    return 10.0 * std::log10(high / whole);
}

}  // namespace adlib_tool
