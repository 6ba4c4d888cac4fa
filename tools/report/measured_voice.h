// A voice as the report has measured it: check's findings for every item,
// the report's own facts of each accepted clip, the voice's loudness
// figures, and what the build state knows of each clip's recording. The
// summary, the rows and the item blocks are each written from it.
#ifndef ADLIB_TOOLS_REPORT_MEASURED_VOICE_H
#define ADLIB_TOOLS_REPORT_MEASURED_VOICE_H

#include <map>
#include <string>
#include <vector>

#include "clip/clip_flags.h"
#include "report/clip_facts.h"
#include "report/report_error.h"
#include "report/review_sources.h"
#include "voice/findings_json.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

struct MeasuredVoice {
    VoiceFindings voice;
    std::vector<ClipFacts> facts;       // by item index
    std::vector<double> loudness;       // the gated loudness of every measured clip, sorted
    double median = 0;                  // of `loudness`
    std::map<std::string, ReviewSource> sources;  // keyed by VoiceFileKey
};

// Loads the catalogue's items through the library and measures each clip
// as it is loaded, placing its audio by `audio`. Throws ReportError.
MeasuredVoice MeasureVoice(const std::string& directory, const std::vector<AudioItemRecord>& records,
                           ReportAudio& audio);

// The report's own notes on a clip (its loudness against the voice's
// median), beside check's flags.
std::vector<LevelFlag> ReportNotes(const MeasuredVoice& measured, const ClipFacts& fact);

// A figure as the page's data holds it: two decimals; null when not finite.
Json ReportNumber(double value);

// The quantile `q` (0..1) of sorted values, interpolated; 0 when empty.
double Quantile(const std::vector<double>& sorted, double q);

}  // namespace adlib_tool

#endif
