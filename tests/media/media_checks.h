// What the conform tests look at: a recording from the test data, a clip
// as the library delivers it, its WAVE layout, and a sine's frequency and
// level measured on delivered samples.
#ifndef ADLIB_TESTS_MEDIA_CHECKS_H
#define ADLIB_TESTS_MEDIA_CHECKS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace adlib_test {

std::string Recording(const std::string& name);

struct Delivered {
    std::int32_t result = -1;     // the library's result code
    std::int32_t formatTag = 0;
    std::vector<std::int16_t> samples;  // 16 kHz, as an engine gets them
};
// Loads a clip whole through the library, as an engine does.
Delivered DeliverClip(const std::filesystem::path& clip);

// The bytes of the first `data` chunk of a RIFF WAVE file, wherever the
// chunks before it stand; empty when there is none.
std::vector<unsigned char> DataChunk(const std::filesystem::path& wave);

// True when the file is exactly "RIFF", "WAVE", a 16-byte `fmt ` chunk
// and a `data` chunk of even length that ends the file.
bool HasCleanLayout(const std::filesystem::path& wave);

// The frequency in [lowHz, highHz] (searched every 0.1 Hz) with the most
// energy, and the level of a sine in dBFS from its RMS; both over the
// samples from 0.1 s after the start to 0.1 s before the end.
double SineFrequency(const std::vector<std::int16_t>& samples, double lowHz, double highHz);
double SineLevelDbfs(const std::vector<std::int16_t>& samples);

// Files in the folder, for checks that nothing was left behind.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace adlib_test

#endif
