// Where the studio keeps its takes: TAKES/NAME/NAME-take-N.wav, one folder
// per prompt, numbered from 1 and never reused or written over. A take is
// mono IEEE float at the rate it was captured at, as the page's capture
// gave it; the tool conforms it later like any recording.
#ifndef ADLIB_TOOLS_STUDIO_TAKE_FILES_H
#define ADLIB_TOOLS_STUDIO_TAKE_FILES_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/replacing_file.h"
#include "base/result.h"

namespace adlib_tool {

constexpr unsigned kLowestCaptureRate = 8000;
constexpr unsigned kHighestCaptureRate = 192000;
constexpr double kLongestTakeSeconds = 600;   // ten minutes
constexpr double kLongestRoomToneSeconds = 10;

// The folder (and file stem) of a prompt's takes: the item's name where
// it is a plain file name; any other byte as %XX, a leading dot too, so
// that no name leaves the takes folder or hides there. An empty name
// becomes "id-N".
std::string TakeStem(const std::string& name, std::uint16_t id);

// TAKES/STEM/STEM-take-N.wav
std::filesystem::path TakeFile(const std::filesystem::path& takes, const std::string& stem, unsigned number);

// The take numbers found in TAKES/STEM, in order (files named as above).
std::vector<unsigned> TakeNumbersOnDisk(const std::filesystem::path& takes, const std::string& stem);

// Writes one take as it arrives: the header first (the length is known
// from the start), then the samples, as 32-bit little-endian floats.
// Commit syncs the file and its folder before the take takes its name,
// which it never takes from an existing file.
class TakeWriter {
public:
    TakeWriter(const std::filesystem::path& file, unsigned rate, std::uint64_t frames);
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    // Done while the take can be written; else why it cannot.
    Done status() const;
    // `count` bytes of samples (any split: a sample may straddle calls).
    bool Write(const char* bytes, std::size_t count);
    std::uint64_t bytesWritten() const { return written_; }
    // Fails as status() does, or when fewer bytes came than the header says.
    Done Commit();

private:
    std::unique_ptr<ReplacingFile> file_;
    std::uint64_t expected_ = 0;
    std::uint64_t written_ = 0;
    std::string failure_;  // why there is no file
};

// A take read back: its rate and samples; fails when it cannot be read.
struct TakeSamples {
    unsigned rate = 0;
    std::vector<float> samples;
};
Result<TakeSamples> ReadTake(const std::filesystem::path& file);

}  // namespace adlib_tool

#endif
