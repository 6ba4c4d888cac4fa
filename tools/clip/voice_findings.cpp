/*
 * Loads a voice's clips one after another and gathers for each item its refusal or measurements,
 * the warnings about its file and its shadowing, then derives one status and counts it. Shadowing
 * is worked out from all records before the loop, so an item is complete when the visitor sees it.
 * The remaining functions turn items and finding kinds into text.
 */
#include "clip/voice_findings.h"

#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"

namespace adlib_tool {
namespace {

// Shadowing depends on the records alone, so it is known before any clip
// is loaded and each item is complete when it is visited.
std::vector<std::vector<Finding>> ShadowedFindings(const std::vector<AudioItemRecord>& records) {
    // Holds one list per record, at the record's own index; it stays empty for an item that a
    // lookup can reach.
    std::vector<std::vector<Finding>> shadowed(records.size());
    for (const Shadowing& shadowing : FindShadowed(records)) {
        const AudioItemRecord& first = records[shadowing.shadowedBy];
        // If items 2 and 5 both have id 7, item 5 gets "its id is item 2's too, so #7 reaches only
        // item 2".
        const std::string reference = shadowing.byName ? "@" + EscapeBytes(adlib::FieldText(first.name))
                                                       : "#" + std::to_string(first.id);
        shadowed[shadowing.index].push_back(
            {FindingKind::Shadowed, std::string("its ") + (shadowing.byName ? "name" : "id") + " is item " +
                                        std::to_string(shadowing.shadowedBy) + "'s too, so " + reference +
                                        " reaches only item " + std::to_string(shadowing.shadowedBy)});
    }
    return shadowed;
}

}  // namespace

// A refusal outranks everything else. Otherwise one finding or one level flag is enough for a
// warning, so both lists must be filled before this is called.
ItemStatus ClassifyItem(const ItemFindings& item) {
    if (item.failed()) return ItemStatus::Failed;
    if (!item.findings.empty() || !item.flags.empty()) return ItemStatus::Warning;
    return ItemStatus::Ok;
}

VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit, ClipOpening opening) {
    const std::string stored = StoredDirectory(directory);
    std::vector<std::vector<Finding>> shadowed = ShadowedFindings(records);
    VoiceFindings voice;
    // Sized once up front, so the reference to an item taken in the loop stays valid.
    voice.items.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        ItemFindings& item = voice.items[i];
        item.index = i;
        item.record = records[i];
        const std::string fileName(adlib::FieldText(records[i].fileName));
        const std::string completedPath = CompletePath(stored, fileName);
        const std::filesystem::path hostPath = HostPath(completedPath);
        LoadedClip clip;
        // ThroughCatalog hands the library the name as the record holds it; otherwise it gets the
        // completed path. The probe and the warnings use the host path in both cases.
        const std::string& opened = opening == ClipOpening::ThroughCatalog ? fileName : completedPath;
        item.result = clip.loadFile(opened, hostPath);
        if (item.failed()) {
            item.findings.push_back({FindingKind::Refused, RefusalText(item.result, hostPath, completedPath)});
        } else {
            item.formatTag = clip.formatTag();
            item.pcmLength = clip.pcmLength();
            // Covers only the samples that the file supplies, while pcmLength is the length the
            // library states; for a clip cut short the two differ.
            item.measures = MeasureClip(clip.samples());
            item.flags = LevelFlags(item.measures);
        }
        // A refused clip can carry a warning too: a pad byte is often why.
        for (std::string& warning : ClipWarnings(hostPath))
            item.findings.push_back({FindingKind::Warning, std::move(warning)});
        for (Finding& finding : shadowed[i]) item.findings.push_back(std::move(finding));
        item.status = ClassifyItem(item);
        voice.counts.add(item.status);
        // Runs after the status is set and counted. The clip is destroyed at the end of this pass,
        // so a visitor must copy any audio it wants to keep.
        if (visit) visit(item, clip);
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
