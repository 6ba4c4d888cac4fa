/*
 * Turns an item's findings into printable lines: its own findings first, then its level flags,
 * then what was found about its recording. The item's status decides first, so an ok item gives an
 * empty string whatever its lists hold.
 */
#include "voice/findings_text.h"

namespace adlib_tool {
namespace {

const char* LineLabel(FindingKind kind) {
    switch (kind) {
        case FindingKind::Refused: return "failed   ";
        case FindingKind::Warning: return "warning  ";
        case FindingKind::Shadowed: return "shadowed ";
    }
    // Reached by a value outside the enumerators.
    return "warning  ";
}

}  // namespace

std::string ItemLines(const ItemFindings& item) {
    std::string lines;
    if (item.status == ItemStatus::Ok) return lines;
    const std::string itemText = ItemText(item.index, item.record);
    for (const Finding& finding : item.findings)
        lines += LineLabel(finding.kind) + itemText + ": " + finding.text + "\n";
    for (const LevelFlag& flag : item.flags) lines += "warning  " + itemText + ": " + flag.text + "\n";
    if (item.recording)
        for (const RecordingFinding& finding : item.recording->findings)
            lines += "warning  " + itemText + ": " + finding.text + "\n";
    return lines;
}

}  // namespace adlib_tool
