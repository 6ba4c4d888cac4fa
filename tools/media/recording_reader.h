// A recording opened with libsndfile and read in blocks, so a file of any
// length costs constant memory. Every failure is a ConformError naming the
// file and the cause.
#ifndef ADLIB_TOOLS_MEDIA_RECORDING_READER_H
#define ADLIB_TOOLS_MEDIA_RECORDING_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <sndfile.h>

#include "media/recording_input.h"

namespace adlib_tool {

// The rates conform takes. A rate of 0 is a broken header; others outside
// this range are refused as such, by their value (no microphone records
// speech below 1 kHz, and none above 768 kHz).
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
    // at least one frame, for RIFF/RF64 WAVE files a data chunk that the
    // file holds whole, for Ogg whole pages in sequence and for FLAC frames
    // that decode and hold what STREAMINFO states.
    explicit RecordingReader(const RecordingInput& input);
    explicit RecordingReader(const std::string& path) : RecordingReader(RecordingInput::File(path)) {}
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const RecordingInfo& info() const { return info_; }
    // The input's name, as messages give it.
    const std::string& path() const { return path_; }
    const RecordingInput& input() const { return input_; }

    // Up to `frames` interleaved frames: as floats in [-1, 1) (float files
    // as they are), as 16-bit values, or the stored bytes themselves
    // (G.711 codes). Each returns the frames read, 0 at the end; a decoding
    // error or a file that ends before its stated length throws.
    std::size_t ReadFloat(float* interleaved, std::size_t frames);
    std::size_t ReadShort(std::int16_t* interleaved, std::size_t frames);
    std::size_t ReadStoredBytes(std::uint8_t* codes, std::size_t frames);

private:
    std::size_t Account(sf_count_t got, std::size_t asked);

    static sf_count_t VirtualLength(void* self);
    static sf_count_t VirtualSeek(sf_count_t offset, int whence, void* self);
    static sf_count_t VirtualRead(void* out, sf_count_t count, void* self);
    static sf_count_t VirtualWrite(const void* in, sf_count_t count, void* self);
    static sf_count_t VirtualTell(void* self);

    std::string path_;  // the input's name in messages
    RecordingInput input_;
    sf_count_t memoryOffset_ = 0;  // libsndfile's position in bytes in memory
    SNDFILE* file_ = nullptr;
    RecordingInfo info_;
    std::uint64_t framesRead_ = 0;
};

}  // namespace adlib_tool

#endif
