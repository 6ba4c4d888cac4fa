// An item's findings as check prints them: one line for each reason,
// "failed   ", "warning  " or "shadowed " and the item, then the reason.
// An ok item has none.
#ifndef ADLIB_TOOLS_VOICE_FINDINGS_TEXT_H
#define ADLIB_TOOLS_VOICE_FINDINGS_TEXT_H

#include <string>

#include "voice/voice_findings.h"

namespace adlib_tool {

std::string ItemLines(const ItemFindings& item);

}  // namespace adlib_tool

#endif
