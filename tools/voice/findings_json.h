// An item's findings as JSON, the one shape that `check --format json` and
// the report's page data share. Catalogue text is the tool's shown text
// (bytes outside printable ASCII as \xNN, see text_escape.h), so every
// string is ASCII and the JSON valid UTF-8 whatever bytes a name holds.
#ifndef ADLIB_TOOLS_VOICE_FINDINGS_JSON_H
#define ADLIB_TOOLS_VOICE_FINDINGS_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clip/clip_flags.h"
#include "clip/item_status.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

using Json = nlohmann::ordered_json;

// index, id, name, fileName, status (the item's one status), result,
// format, pcmLength, findings, flags ([{kind, text}]: the item's level
// flags, then the findings about its recording, which carry their
// "figures" too, then `notes`, which the report adds and which leave the
// status as it is), noiseFloor and snr (dB, of the recording; null where
// not known).
Json ItemJson(const ItemFindings& item, const std::vector<LevelFlag>& notes = {});

// {items, ok, warning, failed}: the counts of the items' statuses.
Json StatusCountsJson(const StatusCounts& counts);

}  // namespace adlib_tool

#endif
