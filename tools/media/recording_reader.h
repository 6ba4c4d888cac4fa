// A recording opened with libsndfile and read in blocks, so a file of any
// length costs constant memory. Every failure is a ConformError naming the
// file and the cause.
#ifndef ADLIB_TOOLS_MEDIA_RECORDING_READER_H
#define ADLIB_TOOLS_MEDIA_RECORDING_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <sndfile.h>

namespace adlib_tool {

// Rates outside this range are taken for a broken header, not a recording.
constexpr unsigned kLowestInputRate = 1000;
constexpr unsigned kHighestInputRate = 768000;

enum class StoredSamples { Pcm16, ALaw, MuLaw, Other };

struct RecordingInfo {
    std::uint64_t frames = 0;
    unsigned rate = 0;
    unsigned channels = 0;
    StoredSamples stored = StoredSamples::Other;
};

class RecordingReader {
public:
    // Opens and checks the recording: readable by libsndfile, a sane rate,
    // at least one frame, and for RIFF/RF64 WAVE files a data chunk that the
    // file holds whole.
    explicit RecordingReader(const std::string& path);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const RecordingInfo& info() const { return info_; }
    const std::string& path() const { return path_; }

    // Up to `frames` interleaved frames: as floats in [-1, 1) (float files
    // as they are), as 16-bit values, or the stored bytes themselves
    // (G.711 codes). Each returns the frames read, 0 at the end; a decoding
    // error or a file that ends before its stated length throws.
    std::size_t ReadFloat(float* interleaved, std::size_t frames);
    std::size_t ReadShort(std::int16_t* interleaved, std::size_t frames);
    std::size_t ReadStoredBytes(std::uint8_t* codes, std::size_t frames);

private:
    std::size_t Account(sf_count_t got, std::size_t asked);

    std::string path_;
    SNDFILE* file_ = nullptr;
    RecordingInfo info_;
    std::uint64_t framesRead_ = 0;
};

}  // namespace adlib_tool

#endif
