// What `check` finds in a voice, as records: every item loaded whole
// through the library, its refusal, the warnings about its file, the items
// that a lookup can never reach, the level flags of its delivered audio,
// and from all of these its one status. `check` prints these as text or
// JSON, `build` ends with check's words, and `report` shows the same
// findings beside its measurements.
#ifndef ADLIB_TOOLS_VOICE_VOICE_FINDINGS_H
#define ADLIB_TOOLS_VOICE_VOICE_FINDINGS_H

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "base/recording_finding.h"
#include "clip/clip_flags.h"
#include "clip/item_status.h"
#include "clip/loaded_clip.h"

namespace adlib_tool {

enum class FindingKind { Refused, Warning, Shadowed };

struct Finding {
    FindingKind kind;
    std::string text;  // in check's words, e.g. "ADLIB_ERR_OPEN_FAILED: there is no file"
};

struct ItemFindings {
    std::size_t index = 0;
    AudioItemRecord record{};
    adlib::Result result = adlib::Result::ok;
    std::int32_t formatTag = 0;    // of an accepted clip
    std::uint32_t pcmLength = 0;   // of an accepted clip
    std::vector<Finding> findings;  // refusal first, then warnings, then shadowing
    ClipMeasures measures;          // of an accepted clip's delivered audio, measured once
    std::vector<LevelFlag> flags;   // from those measures
    // What the build found about the recording the clip was made from
    // (none where no build state knows the clip): each finding a warning.
    std::optional<RecordingVerdict> recording;
    ItemStatus status = ItemStatus::Ok;

    bool failed() const { return result != adlib::Result::ok; }
};

// The one classifier: failed when the library refused the clip; warning
// when any finding, level flag or finding about its recording stands; ok
// otherwise.
ItemStatus ClassifyItem(const ItemFindings& item);

struct VoiceFindings {
    std::vector<ItemFindings> items;
    StatusCounts counts;
};

// Called as each item is loaded, with its findings, flags and status
// complete: `clip` holds the delivered clip when the library accepted it
// (empty otherwise), as far as its file holds it. Lets a caller print the
// item at once and measure the delivered audio without loading it again;
// the visitor may take the clip (move from it), which is not used after.
using ClipVisitor = std::function<void(const ItemFindings& item, LoadedClip& clip)>;

// What a full look at an accepted clip's file found: the library's
// statement of the clip, the warnings about the file and the level flags
// of its delivered audio. A caller that knows the file unchanged since
// that look (build keeps these in its state) hands them back instead of a
// whole load.
struct ClipFileFindings {
    std::int32_t formatTag = 0;
    std::uint32_t pcmLength = 0;
    std::vector<std::string> warnings;
    std::vector<LevelFlag> flags;
};

// Asked before each item is loaded, with the file the library opens for
// it: that file's findings when the caller knows them still true (it is
// the very file they were made of: device, inode, size and change time),
// else none. An item with known findings is not opened at all.
using KnownFindings =
    std::function<std::optional<ClipFileFindings>(std::size_t index, const std::filesystem::path& hostPath)>;

// Asked before each item is loaded, with the file the library opens for
// it: what the build found about the recording that file was made from,
// when a build state knows it (see recording_lookup.h).
using RecordingLookup =
    std::function<std::optional<RecordingVerdict>(std::size_t index, const std::filesystem::path& hostPath)>;

// An item's findings of its file, for keeping (none for a refused clip).
std::optional<ClipFileFindings> FileFindingsOf(const ItemFindings& item);

// How a clip is opened: by its file name through the loaded catalogue, as
// the engine does, or (with no catalogue loaded, as make-catalog --check
// has) at its path completed against the directory.
enum class ClipOpening { ThroughCatalog, CompletedPath };

// Loads every record's clip whole (but see `known`), from the loaded
// catalogue whose directory argument was `directory` or at the completed
// paths. `visit` (may be empty) sees each item in file order; for an item
// whose findings were known, its clip is empty.
VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit = {},
                                ClipOpening opening = ClipOpening::ThroughCatalog, const KnownFindings& known = {},
                                const RecordingLookup& recordings = {});

// "item 3 (id 4, name \"GOOD\", file sub\\good.wav)", names shown escaped.
std::string ItemText(std::size_t index, const AudioItemRecord& record);

const char* FindingKindName(FindingKind kind);  // "refused", "warning", "shadowed"

}  // namespace adlib_tool

#endif
