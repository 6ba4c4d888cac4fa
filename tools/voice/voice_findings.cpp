#include "voice/voice_findings.h"

#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"

namespace adlib_tool {
namespace {

// Shadowing depends on the records alone, so it is known before any clip
// is loaded and each item is complete when it is visited.
std::vector<std::vector<Finding>> ShadowedFindings(const std::vector<AudioItemRecord>& records) {
    std::vector<std::vector<Finding>> shadowed(records.size());
    for (const Shadowing& shadowing : FindShadowed(records)) {
        const AudioItemRecord& first = records[shadowing.shadowedBy];
        const std::string reference = shadowing.byName ? "@" + EscapeBytes(adlib::FieldText(first.name))
                                                       : "#" + std::to_string(first.id);
        shadowed[shadowing.index].push_back(
            {FindingKind::Shadowed, std::string("its ") + (shadowing.byName ? "name" : "id") + " is item " +
                                        std::to_string(shadowing.shadowedBy) + "'s too, so " + reference +
                                        " reaches only item " + std::to_string(shadowing.shadowedBy)});
    }
    return shadowed;
}

// Whether the library, opening the clip as a stream (which reads its
// header only), still states the format and length that known findings
// were made of.
bool StillStated(const std::string& opened, const ClipFileFindings& known) {
    adlib::Clip streamed;
    return streamed.loadFile(opened.c_str(), false) == adlib::Result::ok &&
           streamed.formatTag() == known.formatTag && streamed.pcmLength() == known.pcmLength;
}

}  // namespace

std::optional<ClipFileFindings> FileFindingsOf(const ItemFindings& item) {
    if (item.failed()) return std::nullopt;
    ClipFileFindings file;
    file.formatTag = item.formatTag;
    file.pcmLength = item.pcmLength;
    for (const Finding& finding : item.findings)
        if (finding.kind == FindingKind::Warning) file.warnings.push_back(finding.text);
    file.flags = item.flags;
    return file;
}

ItemStatus ClassifyItem(const ItemFindings& item) {
    if (item.failed()) return ItemStatus::Failed;
    if (!item.findings.empty() || !item.flags.empty()) return ItemStatus::Warning;
    if (item.recording && !item.recording->findings.empty()) return ItemStatus::Warning;
    return ItemStatus::Ok;
}

VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit, ClipOpening opening, const KnownFindings& known,
                                const RecordingLookup& recordings) {
    const std::string stored = StoredDirectory(directory);
    std::vector<std::vector<Finding>> shadowed = ShadowedFindings(records);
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
        if (recordings) item.recording = recordings(i, hostPath);
        const std::string& opened = opening == ClipOpening::ThroughCatalog ? fileName : completedPath;
        if (std::optional<ClipFileFindings> file = known ? known(i, hostPath) : std::nullopt;
            file && StillStated(opened, *file)) {
            item.formatTag = file->formatTag;
            item.pcmLength = file->pcmLength;
            item.flags = std::move(file->flags);
            for (std::string& warning : file->warnings)
                item.findings.push_back({FindingKind::Warning, std::move(warning)});
        } else {
            item.result = clip.loadFile(opened, hostPath);
            if (item.failed()) {
                item.findings.push_back({FindingKind::Refused, RefusalText(item.result, hostPath, completedPath)});
            } else {
                item.formatTag = clip.formatTag();
                item.pcmLength = clip.pcmLength();
                item.measures = MeasureClip(clip.samples());
                item.flags = LevelFlags(item.measures);
            }
            // A refused clip can carry a warning too: a pad byte is often why.
            for (std::string& warning : ClipWarnings(hostPath))
                item.findings.push_back({FindingKind::Warning, std::move(warning)});
        }
        for (Finding& finding : shadowed[i]) item.findings.push_back(std::move(finding));
        item.status = ClassifyItem(item);
        voice.counts.add(item.status);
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
