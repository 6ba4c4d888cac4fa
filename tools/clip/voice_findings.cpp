#include "clip/voice_findings.h"

#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"

namespace adlib_tool {

std::size_t ItemFindings::warningCount() const {
    std::size_t count = 0;
    for (const Finding& finding : findings)
        if (finding.kind != FindingKind::Refused) ++count;
    return count;
}

VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit) {
    const std::string stored = StoredDirectory(directory);
    VoiceFindings voice;
    voice.items.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        ItemFindings& item = voice.items[i];
        item.index = i;
        item.record = records[i];
        const std::string fileName(adlib::FieldText(records[i].fileName));
        const std::string completedPath = CompletePath(stored, fileName);
        const std::filesystem::path hostPath = HostPath(completedPath);
        LoadedClip clip;
        item.result = clip.loadFile(fileName, hostPath);
        if (item.failed()) {
            item.findings.push_back({FindingKind::Refused, RefusalText(item.result, hostPath, completedPath)});
            ++voice.failed;
        } else {
            item.formatTag = clip.formatTag();
            item.pcmLength = clip.pcmLength();
        }
        // A refused clip can carry a warning too: a pad byte is often why.
        for (std::string& warning : ClipWarnings(hostPath)) {
            item.findings.push_back({FindingKind::Warning, std::move(warning)});
            ++voice.warnings;
        }
        if (visit) visit(item, clip);
    }
    for (const Shadowing& shadowing : FindShadowed(records)) {
        const AudioItemRecord& first = records[shadowing.shadowedBy];
        const std::string reference = shadowing.byName ? "@" + EscapeBytes(adlib::FieldText(first.name))
                                                       : "#" + std::to_string(first.id);
        voice.items[shadowing.index].findings.push_back(
            {FindingKind::Shadowed, std::string("its ") + (shadowing.byName ? "name" : "id") + " is item " +
                                        std::to_string(shadowing.shadowedBy) + "'s too, so " + reference +
                                        " reaches only item " + std::to_string(shadowing.shadowedBy)});
        ++voice.warnings;
    }
    return voice;
}

std::string ItemText(std::size_t index, const AudioItemRecord& record) {
    return "item " + std::to_string(index) + " (id " + std::to_string(record.id) + ", name \"" +
           EscapeBytes(adlib::FieldText(record.name)) + "\", file " + EscapeBytes(adlib::FieldText(record.fileName)) +
           ")";
}

const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Refused: return "refused";
        case FindingKind::Warning: return "warning";
        case FindingKind::Shadowed: return "shadowed";
    }
    return "warning";
}

}  // namespace adlib_tool
