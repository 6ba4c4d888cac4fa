// What `check` finds in a voice, as records: every item loaded whole
// through the library, its refusal, the warnings about its file, and the
// items that a lookup can never reach. `check` prints these as text or
// JSON and `report` shows the same findings beside its measurements.
#ifndef ADLIB_TOOLS_CLIP_VOICE_FINDINGS_H
#define ADLIB_TOOLS_CLIP_VOICE_FINDINGS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "adlib.hpp"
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

    bool failed() const { return result != adlib::Result::ok; }
    std::size_t warningCount() const;
};

struct VoiceFindings {
    std::vector<ItemFindings> items;
    std::size_t failed = 0;
    std::size_t warnings = 0;  // file warnings and shadowed items, as check counts them
};

// Called while each item is loaded: `clip` holds the delivered clip when
// the library accepted it (empty otherwise), as far as its file holds it.
// Lets a caller measure the delivered audio without loading it again.
using ClipVisitor = std::function<void(const ItemFindings& item, const LoadedClip& clip)>;

// Loads every record's clip whole from the loaded catalogue, whose
// directory argument was `directory`. `visit` (may be empty) sees each item
// in file order, before its shadowing is known.
VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit = {});

// "item 3 (id 4, name \"GOOD\", file sub\\good.wav)", names shown escaped.
std::string ItemText(std::size_t index, const AudioItemRecord& record);

const char* FindingKindName(FindingKind kind);  // "refused", "warning", "shadowed"

}  // namespace adlib_tool

#endif
