// An item's findings as JSON, the one shape that `check --format json` and
// the report's page data share. Catalogue text is the tool's shown text
// (bytes outside printable ASCII as \xNN, see text_escape.h), so every
// string is ASCII and the JSON valid UTF-8 whatever bytes a name holds.
#ifndef ADLIB_TOOLS_CLIP_FINDINGS_JSON_H
#define ADLIB_TOOLS_CLIP_FINDINGS_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clip/clip_flags.h"
#include "clip/voice_findings.h"

namespace adlib_tool {

using Json = nlohmann::ordered_json;

// "failed" when the library refused the clip; "warning" when check warns
// of it or a level flag is raised; "ok" otherwise.
const char* ItemStatus(const ItemFindings& item, const std::vector<LevelFlag>& flags);

// index, id, name, fileName, status, result, format, pcmLength, findings,
// flags ([{kind, text}]).
Json ItemJson(const ItemFindings& item, const std::vector<LevelFlag>& flags);

}  // namespace adlib_tool

#endif
