// Writes WAVE files from a description, including the broken shapes a clip
// can arrive in: wrong ids, sizes that lie, chunks in any order, a "fmt "
// body of any length and files cut off anywhere. Also reaches the real
// files under tests/data.
#ifndef ADLIB_TESTS_WAVE_FIXTURE_H
#define ADLIB_TESTS_WAVE_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace adlib_test {

using Bytes = std::vector<unsigned char>;

// One chunk as written: its id bytes (normally four), its size field and
// its body. The size field tells the body's length unless `statedSize`
// says otherwise.
struct WaveChunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> statedSize;
};

// The fields of a "fmt " body; `extra` follows the first 16 bytes.
struct WaveFormat {
    std::uint16_t tag;
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint16_t channels = 1;
    Bytes extra = {};
};

WaveFormat PcmFormat();    // tag 1, 16000 Hz, 16 bits
WaveFormat ALawFormat();   // tag 6, 8000 Hz, 8 bits
WaveFormat MuLawFormat();  // tag 7, 8000 Hz, 8 bits

WaveChunk FormatChunk(const WaveFormat& format, std::optional<std::uint32_t> statedSize = {});
WaveChunk DataChunk(const Bytes& samples, std::optional<std::uint32_t> statedSize = {});
WaveChunk OtherChunk(const std::string& id, const Bytes& body, std::optional<std::uint32_t> statedSize = {});

struct WaveDescription {
    std::string riffId = "RIFF";
    std::optional<std::uint32_t> riffSize;  // the true size when not given
    std::string form = "WAVE";
    std::vector<WaveChunk> chunks;
    std::optional<std::size_t> truncateTo;  // cuts the finished file
};

// "fmt " with a 16-byte body, then "data": the 44-byte header.
WaveDescription CanonicalWave(const WaveFormat& format, const Bytes& samples,
                              std::optional<std::uint32_t> statedDataSize = {});

// "fmt ", the chunks in `between`, then "data": the layout of files that
// carry a "fact" or "LIST" chunk before their samples.
WaveDescription WaveWithChunks(const WaveFormat& format, const std::vector<WaveChunk>& between,
                               const Bytes& samples);

// Where the body of chunks[index] begins in WaveBytes(description) (cut or
// not): a test that cuts a file tells by it which part the cut fell into.
std::size_t ChunkBodyOffset(const WaveDescription& description, std::size_t index);

Bytes WaveBytes(const WaveDescription& description);

// The name under which the library opens `file` as it is, whatever its
// catalogue directory: on POSIX hosts two leading backslashes and
// backslash separators, on Windows the drive path itself.
std::string ClipName(const std::filesystem::path& file);

// Writes the file below `dir` and returns its ClipName.
std::string WriteWave(const TempDir& dir, const std::string& relative, const WaveDescription& description);

std::filesystem::path TestDataFile(const std::string& name);
Bytes ReadTestData(const std::string& name);

// `count` pseudo-random bytes, the same for the same seed: stored samples
// whose neighbours seldom repeat, so that a byte delivered from the wrong
// place shows.
Bytes PatternBytes(std::size_t count, unsigned seed);

// Little-endian signed 16-bit samples, and back.
std::vector<std::int16_t> SamplesOf(const Bytes& bytes);
Bytes BytesOf(const std::vector<std::int16_t>& samples);

}  // namespace adlib_test

#endif
