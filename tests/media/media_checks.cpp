/*
 * Supplies the media tests with two kinds of check: some parse a WAVE file's raw bytes without the
 * library, others measure samples after delivery through it. DeliverClip provides the samples that
 * the two sine measures take. Those measures share one sample rate and one trimmed margin, so they
 * hold only for 16 kHz input.
 */
#include "media_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "adlib.hpp"
#include "temp_dir.h"

namespace adlib_test {
namespace {

constexpr double kRate = 16000.0;
// Dropped at both ends, so a clip of 3200 samples or fewer leaves nothing to measure.
constexpr std::size_t kEdge = 1600;  // 0.1 s

std::uint32_t Le32(const unsigned char* p) {
    // The top byte is widened to unsigned first, because shifting a value of 0x80 or more by 24
    // would overflow an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Runs the Goertzel recurrence for one frequency and returns its power without the phase. The sum
// isn't divided by the sample count, so results compare only between frequencies over the same
// samples.
double GoertzelPower(const std::vector<std::int16_t>& samples, double hz) {
    const double w = 2 * M_PI * hz / kRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = kEdge; i + kEdge < samples.size(); ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

}  // namespace

std::string Recording(const std::string& name) { return std::string(ADLIB_RECORDINGS_DIR) + "/" + name; }

// The leading slash is dropped for the prefix: /tmp/a.wav becomes \\tmp/a.wav. A failed load isn't
// reported here, so callers must look at result.
Delivered DeliverClip(const std::filesystem::path& clip) {
    Delivered delivered;
    adlib::Clip loaded;
    // A name beginning with two backslashes is opened as it stands.
    const std::string name = "\\\\" + std::filesystem::absolute(clip).string().substr(1);
    delivered.result = static_cast<std::int32_t>(loaded.loadFile(name.c_str(), true));
    delivered.formatTag = loaded.formatTag();
    const adlib::Samples samples = loaded.samples();
    delivered.samples.assign(samples.data, samples.data + samples.size);
    return delivered;
}

std::vector<unsigned char> DataChunk(const std::filesystem::path& wave) {
    const std::vector<unsigned char> bytes = ReadFileBytes(wave);
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        const std::uint32_t size = Le32(&bytes[offset + 4]);
        if (std::memcmp(&bytes[offset], "data", 4) == 0) {
            // A size field that runs past the end of the file is cut to the bytes present.
            const std::size_t end = std::min(bytes.size(), offset + 8 + static_cast<std::size_t>(size));
            return std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 8),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        offset += 8 + size + (size & 1);
    }
    return {};
}

bool HasCleanLayout(const std::filesystem::path& wave) {
    const std::vector<unsigned char> bytes = ReadFileBytes(wave);
    // The fixed offsets below need the full 44 bytes: 12 of RIFF header, 24 of format chunk, 8 of
    // data header.
    if (bytes.size() < 44) return false;
    const std::uint32_t dataSize = Le32(&bytes[40]);
    return std::memcmp(&bytes[0], "RIFF", 4) == 0 && Le32(&bytes[4]) == bytes.size() - 8 &&
           std::memcmp(&bytes[8], "WAVEfmt ", 8) == 0 && Le32(&bytes[16]) == 16 &&
           std::memcmp(&bytes[36], "data", 4) == 0 && dataSize % 2 == 0 && dataSize == bytes.size() - 44;
}

double SineFrequency(const std::vector<std::int16_t>& samples, double lowHz, double highHz) {
    double best = lowHz, bestPower = -1;
    // The small slack keeps highHz in the search despite rounding built up by adding 0.1.
    for (double hz = lowHz; hz <= highHz + 1e-9; hz += 0.1) {
        const double power = GoertzelPower(samples, hz);
        // On a tie the lower frequency stays, so silence gives lowHz.
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

double SineLevelDbfs(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = kEdge; i + kEdge < samples.size(); ++i, ++count) sum += double(samples[i]) * samples[i];
    // With no samples in the window the divisor is 1 and the level comes out as minus infinity.
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
    // A sine's peak is its RMS times the root of 2: an amplitude of 16384 gives about -6.02 dBFS.
    return 20 * std::log10(rms * std::sqrt(2.0) / 32768.0);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting lets callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace adlib_test
