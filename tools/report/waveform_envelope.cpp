/*
 * Reduces a clip to pairs of signed bytes, the lowest and highest sample of each column, packed
 * into a string as min, max, min, max. MinMaxEnvelope makes the pairs from samples, and
 * NarrowEnvelope merges neighbouring pairs of such a string into fewer. Both split their input by
 * the same integer arithmetic, so the stretches follow one another without a gap.
 */
#include "report/waveform_envelope.h"

#include <algorithm>

namespace adlib_tool {
namespace {

char ToByte(int sample) {
    // -32768..32767 to -128..127, never 0 for a sample that is not.
    int scaled = sample / 256;
    // The division truncates toward zero, so 200 / 256 gives 0 and becomes 1 here, while -200
    // becomes -1.
    if (scaled == 0 && sample != 0) scaled = sample > 0 ? 1 : -1;
    scaled = std::clamp(scaled, -128, 127);
    return static_cast<char>(static_cast<std::uint8_t>(static_cast<std::int8_t>(scaled)));
}

}  // namespace

std::string MinMaxEnvelope(adlib::Samples samples, std::size_t columns) {
    columns = std::min(columns, samples.size);
    std::string envelope;
    envelope.reserve(columns * 2);
    for (std::size_t column = 0; column < columns; ++column) {
        // With 10 samples in 4 columns the stretches are 0-2, 2-5, 5-7 and 7-10, each end left
        // out. An empty clip has 0 columns and never reaches this division.
        const std::size_t from = samples.size * column / columns;
        const std::size_t to = std::max(from + 1, samples.size * (column + 1) / columns);
        int low = samples[from];
        int high = samples[from];
        for (std::size_t i = from + 1; i < to; ++i) {
            low = std::min<int>(low, samples[i]);
            high = std::max<int>(high, samples[i]);
        }
        envelope += ToByte(low);
        envelope += ToByte(high);
    }
    return envelope;
}

std::string NarrowEnvelope(const std::string& envelope, std::size_t columns) {
    const std::size_t have = envelope.size() / 2;
    if (have <= columns) return envelope;
    // The cast restores the sign where plain char is unsigned: the byte 0xFF must read as -1, not
    // 255.
    const auto value = [&](std::size_t at) { return static_cast<int>(static_cast<signed char>(envelope[at])); };
    std::string narrow;
    narrow.reserve(columns * 2);
    for (std::size_t column = 0; column < columns; ++column) {
        const std::size_t from = have * column / columns;
        const std::size_t to = std::max(from + 1, have * (column + 1) / columns);
        int low = value(2 * from);
        int high = value(2 * from + 1);
        for (std::size_t i = from + 1; i < to; ++i) {
            low = std::min(low, value(2 * i));
            high = std::max(high, value(2 * i + 1));
        }
        narrow += static_cast<char>(low);
        narrow += static_cast<char>(high);
    }
    return narrow;
}

}  // namespace adlib_tool
