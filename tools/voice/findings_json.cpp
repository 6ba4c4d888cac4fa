#include "voice/findings_json.h"

#include "base/shown_text.h"
#include "base/wave_formats.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

namespace {

// A finding's words may quote bytes of a file or a name; JSON holds text
// alone, so whatever is not text is shown as \xNN, as on a terminal.
Json TextOf(const std::string& text) { return Json(ShownText(text)); }

}  // namespace

Json ItemJson(const ItemFindings& item, const std::vector<LevelFlag>& notes) {
    Json json;
    json["index"] = item.index;
    json["id"] = item.record.id;
    json["name"] = EscapeBytes(adlib::FieldText(item.record.name));
    json["fileName"] = EscapeBytes(adlib::FieldText(item.record.fileName));
    json["status"] = ItemStatusName(item.status);
    json["result"] = adlib::ResultName(item.result);
    if (item.failed()) {
        json["format"] = nullptr;
        json["pcmLength"] = nullptr;
    } else {
        json["format"] = AcceptedFormatName(item.formatTag);
        json["pcmLength"] = item.pcmLength;
    }
    Json findings = Json::array();
    for (const Finding& finding : item.findings)
        findings.push_back({{"kind", FindingKindName(finding.kind)}, {"text", TextOf(finding.text)}});
    json["findings"] = std::move(findings);
    Json flagList = Json::array();
    for (const LevelFlag& flag : item.flags) flagList.push_back({{"kind", flag.kind}, {"text", TextOf(flag.text)}});
    if (item.recording)
        for (const RecordingFinding& finding : item.recording->findings) {
            Json figures = Json::object();
            for (const FindingFigure& figure : finding.figures) figures[figure.name] = figure.value;
            flagList.push_back({{"kind", finding.kind}, {"text", TextOf(finding.text)}, {"figures", std::move(figures)}});
        }
    for (const LevelFlag& flag : notes) flagList.push_back({{"kind", flag.kind}, {"text", TextOf(flag.text)}});
    json["flags"] = std::move(flagList);
    // The recording's noise floor at the clip's level and the speech's
    // distance above it, as the build measured them; null where not known.
    const auto figure = [](const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); };
    json["noiseFloor"] = item.recording ? figure(item.recording->floorDbfs) : Json(nullptr);
    json["snr"] = item.recording ? figure(item.recording->snrDb) : Json(nullptr);
    return json;
}

Json StatusCountsJson(const StatusCounts& counts) {
    return {{"items", counts.items()}, {"ok", counts.ok}, {"warning", counts.warning}, {"failed", counts.failed}};
}

}  // namespace adlib_tool
