// What `adlib build` remembers in a voice's folder (.adlib-build-state):
// for each clip it wrote, the recording it came from (path, size, time of
// last change, content hash), the conform options, and the clip as written
// (size, time, content hash). A clip whose recording, options and file all
// match needs no conversion. The file is a TSV with strings escaped as in
// listings; a file that is missing, of another version or unreadable
// simply means every clip is converted again.
#ifndef ADLIB_TOOLS_VOICE_BUILD_STATE_H
#define ADLIB_TOOLS_VOICE_BUILD_STATE_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace adlib_tool {

// Size and time of last change of a file, as compared between builds.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t time = 0;  // the file system's clock ticks; compared, never shown
    bool operator==(const FileStamp& other) const { return size == other.size && time == other.time; }
};
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

struct ClipState {
    std::string fileName;  // the record's file name, as written into the catalogue
    std::string source;    // the recording's absolute path
    FileStamp sourceStamp;
    std::string sourceHash;
    std::string options;   // ConformOptionsText of the conform options
    FileStamp outputStamp;
    std::string outputHash;
    // Runs of 3 or more full-scale samples in the recording itself: a
    // clipped take, which a gain may hide in the clip but never mends.
    std::uint64_t sourceClippedRuns = 0;
    bool operator==(const ClipState& other) const {
        return fileName == other.fileName && source == other.source && sourceStamp == other.sourceStamp &&
               sourceHash == other.sourceHash && options == other.options && outputStamp == other.outputStamp &&
               outputHash == other.outputHash && sourceClippedRuns == other.sourceClippedRuns;
    }
};

// Keyed by VoiceFileKey of the file name.
using BuildState = std::map<std::string, ClipState>;

BuildState ReadBuildState(const std::filesystem::path& file);
// Atomically (a temporary file renamed); returns a message on failure.
std::string WriteBuildState(const std::filesystem::path& file, const BuildState& state);

}  // namespace adlib_tool

#endif
