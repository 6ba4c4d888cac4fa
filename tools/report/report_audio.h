// Where the report's audio goes. Embedded: each delivered clip as a WAV
// data: URI inside the page, while all of them together stay within a
// limit of PCM. Beyond the limit, or when asked, the clips are written as
// WAV files into a folder beside the report and the page links them by
// relative URL. Or no audio at all.
#ifndef ADLIB_TOOLS_REPORT_REPORT_AUDIO_H
#define ADLIB_TOOLS_REPORT_REPORT_AUDIO_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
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

    // Clips that were kept for embedding and must now be written as files,
    // handed over when the limit is passed.
    using Spill = std::function<void(std::string pcm, std::filesystem::path file)>;

    // Places the delivered PCM of item `index`, read from `clipFile`: keeps
    // a copy to embed, or returns the file that the caller must write it to
    // (WriteWavFile). Linked items whose clip file is one and the same
    // share one WAV file, written once. Creates the folder on the first
    // link; throws std::runtime_error when it cannot.
    std::optional<std::filesystem::path> place(std::size_t index, const std::filesystem::path& clipFile,
                                               adlib::Bytes pcm, const Spill& spill);

    AudioMode mode() const { return mode_; }
    bool hasSource(std::size_t index) const;
    // Writes the page's audio source of item `index` (hasSource): a data:
    // URI (embedded) or a relative URL (linked), ASCII that needs no JSON
    // escaping.
    void writeSource(std::ostream& out, std::size_t index) const;
    // One sentence for the page that says what was done and why.
    std::string description() const;

private:
    // The WAV file for item `index` with clip file `key`; empty when an
    // earlier item's WAV serves.
    std::optional<std::filesystem::path> linkFile(std::size_t index, const std::string& key, std::uint64_t bytes);

    AudioMode requested_;
    AudioMode mode_;
    std::uint64_t embedLimitBytes_;
    std::filesystem::path folder_;
    std::string folderLink_;
    std::uint64_t totalBytes_ = 0;
    std::size_t clips_ = 0;
    std::size_t items_ = 0;          // every item placed, sharing a file or not
    std::uint64_t itemBytes_ = 0;
    struct Kept {
        std::string key;  // the clip file's identity
        std::string pcm;
    };
    std::map<std::size_t, Kept> embedded_;             // index -> clip file and PCM
    std::map<std::size_t, std::string> linked_;        // index -> WAV file name
    std::map<std::string, std::string> linkByFile_;    // clip file's identity -> WAV file name
};

// A canonical 16 kHz mono 16-bit WAV file of the PCM (pad byte included);
// throws std::runtime_error when it cannot be written.
void WriteWavFile(const std::filesystem::path& file, adlib::Bytes pcm);

}  // namespace adlib_tool

#endif
