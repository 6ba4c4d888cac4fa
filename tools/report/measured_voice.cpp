#include "report/measured_voice.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/number_text.h"
#include "catalog/text_escape.h"
#include "catalog/clip_file_name.h"
#include "clip/clip_paths.h"
#include "report/report_items.h"
#include "voice/build_state.h"
#include "voice/recording_lookup.h"

namespace adlib_tool {

Json ReportNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 100) / 100;
}

double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

namespace {

// The recording beside each item that the page may carry: one the build
// state knows, which its manifest vouches for.
RecordingFiles RecordingsToCarry(const std::map<std::string, ReviewSource>& sources,
                                 const std::vector<AudioItemRecord>& records) {
    RecordingFiles recordings(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto source = sources.find(VoiceFileKey(std::string(adlib::FieldText(records[i].fileName))));
        if (source != sources.end() && source->second.mayCarry) recordings[i] = source->second.source;
    }
    return recordings;
}

}  // namespace

MeasuredVoice MeasureVoice(const std::string& directory, const std::vector<AudioItemRecord>& records,
                           ReportAudio& audio, const std::function<void(std::string_view)>& blocks) {
    MeasuredVoice measured;
    // What the build found about each clip's recording counts in the
    // item's status, as it does in check.
    const BuildState state = LoadBuildState(directory);
    measured.sources = ReadReviewSources(directory, state);
    measured.recordings = RecordingsToCarry(measured.sources, records);
    BlockStream stream;
    stream.make = [&](std::size_t index, const ClipFacts& facts, const std::string& audioLink) {
        return PlotsBlock(index, *facts.detail, audioLink, measured.recordings[index]);
    };
    stream.write = blocks;
    // The library loads on this thread (as check does) while the pool
    // measures the clips already loaded, each clip handed over as loaded;
    // its levels are check's, measured once as it classified the item.
    MeasurePool pool(records.size(), stream);
    const auto measure = [&](const ItemFindings& item, LoadedClip& clip) {
        if (item.failed()) return;
        const std::string fileName(adlib::FieldText(item.record.fileName));
        const std::filesystem::path clipFile = HostPath(CompletePath(StoredDirectory(directory), fileName));
        ReportAudio::Placement placement = audio.place(item.index, clipFile, clip.bytes().size);
        // Clips kept to embed before the limit was passed go to their WAV
        // files now, from the data: URIs the workers made of them, and
        // their blocks to the page.
        if (!placement.spilled.empty()) {
            std::vector<std::string> links;
            for (const ReportAudio::Spilled& kept : placement.spilled) links.push_back(audio.link(kept.index));
            pool.writeKept(placement.spilled, links);
        }
        MeasureJob job;
        job.index = item.index;
        job.clip = std::move(clip);
        job.samplePeak = item.measures.levels.peakMagnitude;
        job.embed = placement.embed;
        job.file = placement.file;
        // Only an embedded clip may yet be linked instead (when a later
        // one passes the limit); every other item's place is final.
        job.blockNow = !placement.embed;
        if (job.blockNow && audio.hasSource(item.index)) job.audioLink = audio.link(item.index);
        pool.submit(std::move(job));
    };
    try {
        measured.voice = FindVoiceFindings(directory, records, measure, ClipOpening::ThroughCatalog, {},
                                           RecordingsOfState(state, records));
        measured.facts = pool.finish();
    } catch (const std::runtime_error& error) {
        throw ReportError(error.what());
    }
    for (const ClipFacts& fact : measured.facts)
        // Short clips, measured ungated, are shown but kept out of the
        // voice's figures: a beep is no measure for speech.
        if (fact.measured && std::isfinite(fact.lufs) && fact.ungatedSeconds == 0)
            measured.loudness.push_back(fact.lufs);
    std::sort(measured.loudness.begin(), measured.loudness.end());
    measured.median = Quantile(measured.loudness, 0.5);
    return measured;
}

// The loudness against the voice's median is the report's own note: check
// cannot measure it (it needs libebur128 and every clip), so it leaves the
// item's status, which every command gives alike, as it is. A short clip
// measured ungated stays out of it, as it stays out of the median.
std::vector<LevelFlag> ReportNotes(const MeasuredVoice& measured, const ClipFacts& fact) {
    std::vector<LevelFlag> notes;
    if (fact.measured && fact.ungatedSeconds == 0)
        if (const auto flag = LoudnessFlag(fact.lufs, measured.median)) notes.push_back(*flag);
    return notes;
}

}  // namespace adlib_tool
