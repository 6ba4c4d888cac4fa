/*
 * Turns each item of a measured voice into the text of one JSON object and writes the texts in
 * order, separated by commas. RowText only reads the shared measurements and builds its own
 * object, so many rows can be made at once; the stream is touched by the calling thread alone,
 * between batches.
 */
#include "report/report_rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "base/number_text.h"
#include "base/wave_formats.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "report/page_text.h"
#include "report/report_summary.h"

namespace adlib_tool {
namespace {

// One item's row, as JSON text.
std::string RowText(const MeasuredVoice& measured, const ItemFindings& item) {
    // Facts are found by the item's own index, not by its position in the list being written.
    const ClipFacts& fact = measured.facts[item.index];
    Json json = ItemJson(item, ReportNotes(measured, fact));
    // An item that was not measured has none of these members, rather than nulls; the text, source
    // and words below are set either way.
    if (fact.measured) {
        const Levels& levels = item.measures.levels;
        if (fact.ungatedSeconds > 0)
            json["lufsMethod"] = "short clip: measured ungated over " + FixedDecimals(fact.ungatedSeconds, 2) + " s";
        json["formatWord"] = FormatWord(static_cast<std::uint16_t>(item.formatTag));
        json["duration"] = DeliveredSeconds(item.pcmLength);
        json["peak"] = ReportNumber(levels.peakDbfs);
        json["rms"] = ReportNumber(levels.rmsDbfs);
        json["lufs"] = ReportNumber(fact.lufs);
        json["lead"] = std::round(levels.leadingSilenceMs);
        json["trail"] = std::round(levels.trailingSilenceMs);
        json["truePeak"] = ReportNumber(fact.truePeak);
        json["thumb"] = Base64(fact.thumbnail);
        json["hash"] = HashText(fact.hash);
        Json runs = Json::array();
        for (const SampleRun& run : item.measures.clippedRuns) runs.push_back({run.start, run.length});
        json["clippedRuns"] = std::move(runs);
    }
    const auto source = measured.sources.find(VoiceFileKey(std::string(adlib::FieldText(item.record.fileName))));
    const bool knowsSource = source != measured.sources.end();
    json["text"] = knowsSource ? EscapeBytes(source->second.text) : std::string();
    json["source"] = knowsSource ? EscapeBytes(source->second.source) : std::string();
    // Three answers: true or false where the sources know, null where the item has no source entry
    // or the entry leaves it open.
    json["sourceClipped"] = nullptr;
    if (knowsSource && source->second.sourceClipped) json["sourceClipped"] = *source->second.sourceClipped;
    // The words as the text check aligned them, for the waveform.
    Json words = Json::array();
    if (knowsSource)
        for (const AlignedWord& word : source->second.words) words.push_back({word.word, word.start, word.end});
    json["words"] = std::move(words);
    return JsonForScript(json);
}

}  // namespace

void WriteRows(std::ostream& out, const MeasuredVoice& measured) {
    const std::vector<ItemFindings>& items = measured.voice.items;
    constexpr std::size_t kBatch = 4096;
    std::vector<std::string> rows;
    for (std::size_t first = 0; first < items.size(); first += kBatch) {
        rows.resize(std::min(kBatch, items.size() - first));
        // Each call fills only its own slot and rows keeps its size meanwhile, so the workers need
        // no lock.
        ForEachInParallel(rows.size(), [&](std::size_t i) { rows[i] = RowText(measured, items[first + i]); });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // first + i counts across batches, so row 4096, the first of the second batch, still
            // gets its comma. No items write nothing, which leaves the array empty but valid.
            if (first + i > 0) out << ',';
            out << rows[i];
        }
    }
}

}  // namespace adlib_tool
