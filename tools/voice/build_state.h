// What `adlib build` remembers in a voice's folder (VOICE/.adlib/build-state,
// kBuildStateName): the manifest it was built from, the build's command
// options, the catalogue as the build wrote it, and for each clip it wrote
// the recording it came from (path, size, time of last change, content
// hash), the options it was conformed with, the prompt's words, the clip
// as written (size, time, content hash) and what the closing check found in
// it. A clip whose recording, options and file all match needs no
// conversion; one whose file the check saw as it is needs no whole load.
//
// The file is text: a version line, then one record a line, its first
// field naming it ("manifest", "manifestFile", "command", "catalog",
// "item", "clip"); a clip line holds key=value fields, so a field can be added without moving the
// others (add it to the table in build_state.cpp). A clip's findings about
// its recording are one field, "findings", present (perhaps empty) once
// the recording was measured. Strings are escaped as in
// listings. A state that is missing, of another version or unreadable
// simply means every clip is converted again; the state of older builds
// (VOICE/.adlib-build-state) is read once and replaced.
#ifndef ADLIB_TOOLS_VOICE_BUILD_STATE_H
#define ADLIB_TOOLS_VOICE_BUILD_STATE_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/recording_finding.h"
#include "base/result.h"
#include "catalog/manifest_settings.h"
#include "voice/kept_text_check.h"
#include "voice/voice_findings.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

// Size and time of last change of a file, as compared between builds.
// `changed` is the time of its last change of any kind (ctime, which no
// one can set back, as `touch -r` sets the other): kept for recordings
// only, and compared on its own (VoiceBuild's Matches), since a clip's
// moves each time a new version of the voice links it.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t time = 0;     // the file system's clock ticks; compared, never shown
    std::int64_t changed = 0;  // the same clock; 0 where not known
    bool operator==(const FileStamp& other) const { return size == other.size && time == other.time; }
};
std::optional<FileStamp> StampOf(const std::filesystem::path& file);
// The same from a look already taken (none for no regular file).
std::optional<FileStamp> StampFrom(const std::optional<FileStatus>& status);

// A file as a check saw it: where it is (device and inode), its size and
// the time of its last change of any kind (ctime, which no one can set
// back: a write, a touch, a rename or a new link all move it).
struct CheckStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changed = 0;  // the file system's clock ticks
    bool operator==(const CheckStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size && changed == other.changed;
    }
};
std::optional<CheckStamp> CheckStampOf(const std::filesystem::path& file);
std::optional<CheckStamp> CheckStampFrom(const std::optional<FileStatus>& status);

// What the last check found in a clip's file, and the file as it saw it
// (its content hash: the clip as written, ClipState::outputHash). A build
// whose clip is still that file takes these findings instead of loading
// the clip whole again.
struct CheckedClip {
    CheckStamp stamp;
    std::string hash;
    ClipFileFindings findings;
};
bool operator==(const CheckedClip& a, const CheckedClip& b);

struct ClipState {
    std::string fileName;  // the record's file name, as written into the catalogue
    // The recording: relative to the manifest's folder where the manifest
    // names it so (RecordingPath resolves it), else absolute.
    std::string source;
    FileStamp sourceStamp;
    std::string sourceHash;
    std::string options;   // ConformOptionsText of the options it was made with (command and line)
    FileStamp outputStamp;
    std::string outputHash;
    std::string text;      // the prompt's words (a line's text=); empty when not given
    // Runs of 3 or more full-scale samples in the recording itself: a
    // clipped take, which a gain may hide in the clip but never mends.
    std::uint64_t sourceClippedRuns = 0;
    // What the build found about the recording: kept until the recording,
    // the line's settings or the text change. None in a state written
    // before the tool kept it; such a clip is converted (and so measured)
    // again by the next build.
    std::optional<RecordingVerdict> recording;
    std::optional<CheckedClip> checked;  // none until a build's check has seen the clip
    std::optional<KeptTextCheck> textCheck;  // whether the clip says its text; none when not checked
    bool operator==(const ClipState& other) const {
        return fileName == other.fileName && source == other.source && sourceStamp == other.sourceStamp &&
               sourceStamp.changed == other.sourceStamp.changed &&
               sourceHash == other.sourceHash && options == other.options && outputStamp == other.outputStamp &&
               outputHash == other.outputHash && text == other.text && sourceClippedRuns == other.sourceClippedRuns &&
               recording == other.recording && checked == other.checked && textCheck == other.textCheck;
    }
};

// A catalogue item as the library sees it: the id and the strings up to
// their NUL (bytes behind it do not count).
struct CatalogItem {
    std::uint16_t id = 0;
    std::string name;
    std::string fileName;
    bool operator==(const CatalogItem& other) const {
        return id == other.id && name == other.name && fileName == other.fileName;
    }
    bool operator<(const CatalogItem& other) const {
        if (id != other.id) return id < other.id;
        if (name != other.name) return name < other.name;
        return fileName < other.fileName;
    }
};
std::vector<CatalogItem> CatalogItems(const std::vector<AudioItemRecord>& records);

struct BuildState {
    std::map<std::string, ClipState> clips;  // keyed by VoiceFileKey of the file name
    // The manifest of the last build, relative to the voice's folder (or
    // absolute where no relative path leads there); empty when none is
    // known. `add` and `remove` edit it too.
    std::string manifest;
    // Which file that manifest was (device and inode) when the build read
    // it or an edit wrote it: a voice may come from anyone, and its state
    // could name any file, so `add` and `remove` edit only the manifest
    // that is still this file (or one named on their command line). None
    // when not known (a state of an older build).
    std::optional<FileIdentity> manifestFile;
    // The build's conform options from its command line, as line settings
    // (a format only when one was chosen); none when not known.
    std::optional<LineSettings> command;
    // The catalogue as the last build wrote it (or an `add` or `remove`
    // that edited the manifest too): a build that finds another stops
    // rather than undo edits made since. None when not known.
    std::optional<std::vector<CatalogItem>> catalog;
    // The time of last change of the state file when it was read: a file
    // whose recorded time is not older may have changed again within the
    // same tick of the file system's clock, so its content is compared.
    std::optional<std::int64_t> writtenTime;
    bool fromOlderBuild = false;  // read from .adlib-build-state: write it anew
    bool operator==(const BuildState& other) const {
        return clips == other.clips && manifest == other.manifest && manifestFile == other.manifestFile &&
               command == other.command && catalog == other.catalog;
    }
};

// The state of the voice in `voice`: its .adlib/build-state, else the
// older .adlib-build-state, else an empty one.
BuildState LoadBuildState(const std::filesystem::path& voice);

// Writes the state into the voice's .adlib folder (made if needed), atomically,
// and removes an older .adlib-build-state.
// `synced` false: for a staged version, which is synced whole before it
// is put in place.
Done SaveBuildState(const std::filesystem::path& voice, const BuildState& state, bool synced = true);

// What a build remembers of itself: the manifest (as ManifestPath finds
// it from `voice`, and which file it is) and the conform options of its
// command line.
void RecordBuild(BuildState& state, const std::filesystem::path& voice, const std::filesystem::path& manifest,
                 const LineSettings& command);

// Once the catalogue is written (or found as it should be): remembers it
// and saves the state when that changed it.
Done RecordCatalog(BuildState& state, const std::filesystem::path& voice,
                   const std::vector<AudioItemRecord>& records);

// The manifest the state names, as a path; none when it names none.
std::optional<std::filesystem::path> ManifestPath(const std::filesystem::path& voice, const BuildState& state);

// Where a clip's recording is: its source resolved against the folder of
// the manifest the state names.
std::filesystem::path RecordingPath(const std::filesystem::path& voice, const BuildState& state,
                                    const ClipState& clip);

// Makes the voice's .adlib folder; fails when it cannot, or when
// something other than a folder stands there.
Done MakeToolFolder(const std::filesystem::path& voice);

}  // namespace adlib_tool

#endif
