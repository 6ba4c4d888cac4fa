// Where the report's audio goes. Embedded: each delivered clip as a WAV
// data: URI inside the page, while all of them together stay within a
// limit of PCM. Beyond the limit, or when asked, the clips are written as
// WAV files into a folder beside the report and the page links them by
// relative URL. Or no audio at all.
#ifndef ADLIB_TOOLS_REPORT_REPORT_AUDIO_H
#define ADLIB_TOOLS_REPORT_REPORT_AUDIO_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "adlib.hpp"

namespace adlib_tool {

enum class AudioMode { Embed, Link, None };

class ReportAudio {
public:
    // `folder` is where linked clips go; `folderLink` the same folder as a
    // URL relative to the report.
    ReportAudio(AudioMode requested, std::uint64_t embedLimitBytes, std::filesystem::path folder,
                std::string folderLink);

    // The delivered PCM of item `index`. Throws std::runtime_error when a
    // WAV file cannot be written.
    void add(std::size_t index, adlib::Bytes pcm);

    AudioMode mode() const { return mode_; }
    // What the page's audio player gets: a data: URI (embedded) or a
    // relative URL (linked); nothing for an item without audio.
    std::optional<std::string> source(std::size_t index) const;
    // One sentence for the page that says what was done and why.
    std::string description() const;
    std::uint64_t totalBytes() const { return totalBytes_; }

private:
    void writeFile(std::size_t index, const std::string& pcm);
    std::string fileName(std::size_t index) const;
    void switchToLinks();

    AudioMode requested_;
    AudioMode mode_;
    std::uint64_t embedLimitBytes_;
    std::filesystem::path folder_;
    std::string folderLink_;
    std::uint64_t totalBytes_ = 0;
    std::size_t clips_ = 0;
    std::map<std::size_t, std::string> embedded_;  // index -> PCM
    std::map<std::size_t, bool> linked_;
};

// A canonical 16 kHz mono 16-bit WAV file of the PCM (pad byte included).
std::string WavFileBytes(const std::string& pcm);

}  // namespace adlib_tool

#endif
