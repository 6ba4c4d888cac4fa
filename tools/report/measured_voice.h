// A voice as the report has measured it: check's findings for every item,
// the report's own facts of each accepted clip, the voice's loudness
// figures, and what the build state knows of each clip's recording. The
// summary, the rows and the item blocks are each written from it.
#ifndef ADLIB_TOOLS_REPORT_MEASURED_VOICE_H
#define ADLIB_TOOLS_REPORT_MEASURED_VOICE_H

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clip/clip_flags.h"
#include "report/clip_facts.h"
#include "report/report_error.h"
#include "report/review_sources.h"
#include "voice/findings_json.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

// The recordings that the page may carry beside each clip, by item index.
using RecordingFiles = std::vector<std::optional<std::filesystem::path>>;

struct MeasuredVoice {
    VoiceFindings voice;
    // By item index. An item whose block was sent to the page's block
    // stream as it was measured keeps no plots.
    std::vector<ClipFacts> facts;
    std::vector<double> loudness;       // the gated loudness of every measured clip, sorted
    double median = 0;                  // of `loudness`
    std::map<std::string, ReviewSource> sources;  // keyed by VoiceFileKey
    RecordingFiles recordings;
};

// Loads the catalogue's items through the library and measures each clip
// as it is loaded, placing its audio by `audio`. The block of each item
// whose place is final once it is measured (every one, unless the page
// embeds its clips) goes to `blocks` as soon as it is made, and in item
// order; the others stay in the facts. Throws ReportError.
MeasuredVoice MeasureVoice(const std::string& directory, const std::vector<AudioItemRecord>& records,
                           ReportAudio& audio, const std::function<void(std::string_view)>& blocks);

// The report's own notes on a clip (its loudness against the voice's
// median), beside check's flags.
std::vector<LevelFlag> ReportNotes(const MeasuredVoice& measured, const ClipFacts& fact);

// A figure as the page's data holds it: two decimals; null when not finite.
Json ReportNumber(double value);

// The quantile `q` (0..1) of sorted values, interpolated; 0 when empty.
double Quantile(const std::vector<double>& sorted, double q);

}  // namespace adlib_tool

#endif
