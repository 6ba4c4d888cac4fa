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
#include <string_view>
#include <vector>

#include "adlib.hpp"
#include "base/result.h"

namespace adlib_tool {

enum class AudioMode { Embed, Link, None };

// The folder of a page's linked clips is the report's own: never the
// voice's folder nor inside it (its item-N.wav files would stand for the
// voice's clips), never a link, and, where it exists, one that a report
// made (it holds kReportAudioMark). Done when `folder` may be written for
// the voice in `voice`; else why not.
extern const char kReportAudioMark[];  // .adlib-report-audio
Done AudioFolderFault(const std::filesystem::path& folder, const std::filesystem::path& voice);

class ReportAudio {
public:
    // `folder` is where linked clips go; `folderLink` the same folder as a
    // URL relative to the report.
    ReportAudio(AudioMode requested, std::uint64_t embedLimitBytes, std::filesystem::path folder,
                std::string folderLink, std::filesystem::path voice);

    // An item that was placed for embedding before the limit was passed,
    // and is linked now: the WAV file it must be written to, if its own.
    struct Spilled {
        std::size_t index = 0;
        std::optional<std::filesystem::path> file;
    };
    // Where item `index`'s PCM goes.
    struct Placement {
        bool embed = false;                         // as a data: URI in the page (WavDataUri)
        std::optional<std::filesystem::path> file;  // as a WAV file (WriteWavFile)
        // Once, when this item passes the limit: the items placed for
        // embedding until then, to be written as WAV files now.
        std::vector<Spilled> spilled;
    };

    // Places the delivered PCM of item `index` (`bytes` long), read from
    // `clipFile`. Linked items whose clip file is one and the same share
    // one WAV file, written once. Creates the folder on the first link
    // (AudioFolderFault decides whether it may); throws std::runtime_error
    // when it cannot.
    Placement place(std::size_t index, const std::filesystem::path& clipFile, std::uint64_t bytes);

    AudioMode mode() const { return mode_; }
    bool hasSource(std::size_t index) const;
    // The linked item `index`'s relative URL (hasSource, linked).
    std::string link(std::size_t index) const;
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
    std::filesystem::path voice_;
    std::uint64_t totalBytes_ = 0;
    std::size_t clips_ = 0;
    std::size_t items_ = 0;          // every item placed, sharing a file or not
    std::uint64_t itemBytes_ = 0;
    struct Kept {
        std::string key;  // the clip file's identity
        std::uint64_t bytes = 0;
    };
    std::map<std::size_t, Kept> embedded_;             // index -> clip file and its PCM's size
    std::map<std::size_t, std::string> linked_;        // index -> WAV file name
    std::map<std::string, std::string> linkByFile_;    // clip file's identity -> WAV file name
};

// A canonical 16 kHz mono 16-bit WAV file of the PCM (pad byte included),
// written by the replacing writer, which refuses a link at `file`; throws
// std::runtime_error when it cannot be written.
void WriteWavFile(const std::filesystem::path& file, adlib::Bytes pcm);
// The same WAV file as a data: URI in base64: ASCII that needs no JSON escaping.
std::string WavDataUri(adlib::Bytes pcm);
// Writes the WAV file that a WavDataUri holds; throws as WriteWavFile.
void WriteWavFileOfDataUri(const std::filesystem::path& file, std::string_view uri);

}  // namespace adlib_tool

#endif
