/*
 * Adds up a whole voice in one pass over its items, then puts the totals, the formats, the flags
 * and the loudness figures into one JSON object. The loudness figures other than the ungated count
 * come from the voice's own list and median, not from the pass.
 */
#include "report/report_summary.h"

#include <map>

#include "base/wave_formats.h"

namespace adlib_tool {

// At 16 kHz, 16-bit mono a second is 32000 bytes, so 48000 bytes are 1.5 seconds.
double DeliveredSeconds(double pcmLength) { return pcmLength / adlib::kDeliveredBytesPerSecond; }

// Counted from the records, before any row is written: the page's data is
// then written item by item, never held whole.
Json SummaryJson(const MeasuredVoice& measured) {
    std::map<std::string, std::size_t> formats;
    std::map<std::string, std::size_t> flagCounts;
    double totalSeconds = 0;
    std::size_t ungated = 0;
    for (const ItemFindings& item : measured.voice.items) {
        const ClipFacts& fact = measured.facts[item.index];
        // Flags, notes and recording findings share one tally by kind. It counts occurrences, not
        // items, and runs before the test below, so refused items' flags count too.
        for (const LevelFlag& flag : item.flags) ++flagCounts[flag.kind];
        for (const LevelFlag& flag : ReportNotes(measured, fact)) ++flagCounts[flag.kind];
        if (item.recording)
            for (const RecordingFinding& finding : item.recording->findings) ++flagCounts[finding.kind];
        if (!fact.measured) {
            ++formats["refused"];
            continue;
        }
        ++formats[AcceptedFormatName(item.formatTag)];
        totalSeconds += DeliveredSeconds(item.pcmLength);
        if (fact.ungatedSeconds > 0) ++ungated;
    }
    Json summary = StatusCountsJson(measured.voice.counts);
    summary["duration"] = totalSeconds;
    Json formatList = Json::array();
    for (const auto& [name, count] : formats) formatList.push_back({{"name", name}, {"count", count}});
    summary["formats"] = std::move(formatList);
    Json flagList = Json::object();
    for (const auto& [kind, count] : flagCounts) flagList[kind] = count;
    summary["flags"] = std::move(flagList);
    // front() and back() serve as the least and the greatest, and Quantile reads the same list, so
    // it must arrive in ascending order. An empty list has no ends to read and gives null.
    const std::vector<double>& loudness = measured.loudness;
    if (loudness.empty()) {
        summary["loudness"] = nullptr;
    } else {
        summary["loudness"] = {{"measured", loudness.size()},
                               {"ungated", ungated},
                               {"median", ReportNumber(measured.median)},
                               {"q1", ReportNumber(Quantile(loudness, 0.25))},
                               {"q3", ReportNumber(Quantile(loudness, 0.75))},
                               {"min", ReportNumber(loudness.front())},
                               {"max", ReportNumber(loudness.back())}};
    }
    return summary;
}

}  // namespace adlib_tool
