#include "voice/voice_findings.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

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
        // The text names the record that a lookup does reach. When item 2 is shadowed by item 0
        // through the id 4, item 2 gets "its id is item 0's too, so #4 reaches only item 0".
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

}  // namespace

std::optional<ClipFileFindings> FileFindingsOf(const ItemFindings& item) {
    if (item.failed()) return std::nullopt;
    ClipFileFindings file;
    file.formatTag = item.formatTag;
    file.pcmLength = item.pcmLength;
    // Shadowing is left out because it depends on the other records, not on this file; it is
    // worked out anew in each run. The measures are not kept either, just the flags made from
    // them.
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

namespace {

// One item's findings, with its clip loaded whole where it is not known.
struct ItemLook {
    ItemFindings item;
    LoadedClip clip;
};

void LookAtItem(std::size_t i, const std::vector<AudioItemRecord>& records, const std::string& stored,
                std::vector<Finding>& shadowed, ClipOpening opening, const KnownFindings& known,
                const RecordingLookup& recordings, ItemLook& look) {
    ItemFindings& item = look.item;
    LoadedClip& clip = look.clip;
    item.index = i;
    item.record = records[i];
    const std::string fileName(adlib::FieldText(records[i].fileName));
    const std::string completedPath = CompletePath(stored, fileName);
    const std::filesystem::path hostPath = HostPath(completedPath);
    if (recordings) item.recording = recordings(i, hostPath);
    const std::string& opened = opening == ClipOpening::ThroughCatalog ? fileName : completedPath;
    if (std::optional<ClipFileFindings> file = known ? known(i, hostPath) : std::nullopt) {
        item.formatTag = file->formatTag;
        item.pcmLength = file->pcmLength;
        item.flags = std::move(file->flags);
        for (std::string& warning : file->warnings) item.findings.push_back({FindingKind::Warning, std::move(warning)});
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
        for (const std::string& warning : clip.headerWarnings()) item.findings.push_back({FindingKind::Warning, warning});
    }
    for (Finding& finding : shadowed) item.findings.push_back(std::move(finding));
    item.status = ClassifyItem(item);
}

// Items are looked at in runs of consecutive ones, so that the threads
// meet once a run rather than once an item; each worker is at most a few
// runs ahead of the caller, so that only a few loaded clips are held.
constexpr std::size_t kItemsPerRun = 8;
constexpr std::size_t kRunsAheadPerWorker = 2;

struct Run {
    std::vector<ItemLook> looks = std::vector<ItemLook>(kItemsPerRun);
    bool ready = false;
    // What a look threw, and at which item of the run: the caller meets it
    // there, after the items before it, as it would looking in order.
    std::exception_ptr error;
    std::size_t failedAt = kItemsPerRun;
};

// Looks at every item on up to `workers` threads and hands each, in index
// order, to `take` on the calling thread. A run's slots are reused once
// `take` has had all of its items. Whatever a look or `take` throws stops
// the workers and reaches the caller. False, having done nothing, when
// the host lets no thread start.
bool LookInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t, ItemLook&)>& look,
                 const std::function<void(ItemLook&)>& take) {
    const std::size_t runCount = (count + kItemsPerRun - 1) / kItemsPerRun;
    const std::size_t ring = workers * kRunsAheadPerWorker;
    std::vector<Run> runs(ring);
    std::mutex mutex;
    std::condition_variable lookedAt, taken;
    std::size_t claimed = 0;
    std::size_t next = 0;  // the run `take` waits for
    bool stopped = false;
    const auto work = [&] {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                taken.wait(lock, [&] { return stopped || claimed == runCount || claimed < next + ring; });
                if (stopped || claimed == runCount) return;
                index = claimed++;
            }
            Run& run = runs[index % ring];
            const std::size_t first = index * kItemsPerRun;
            for (std::size_t i = first; i < std::min(count, first + kItemsPerRun); ++i) {
                try {
                    look(i, run.looks[i - first]);
                } catch (...) {
                    run.error = std::current_exception();
                    run.failedAt = i - first;
                    break;
                }
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                run.ready = true;
            }
            lookedAt.notify_one();
        }
    };
    std::vector<std::thread> threads;
    const auto stopAll = [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        taken.notify_all();
        for (std::thread& thread : threads) thread.join();
    };
    try {
        for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
    } catch (const std::system_error&) {
        if (threads.empty()) return false;  // the workers started so far do it all
    }
    try {
        for (; next < runCount;) {
            Run& run = runs[next % ring];
            {
                std::unique_lock<std::mutex> lock(mutex);
                lookedAt.wait(lock, [&] { return run.ready; });
            }
            const std::size_t first = next * kItemsPerRun;
            for (std::size_t i = first; i < std::min(count, first + kItemsPerRun); ++i) {
                if (run.error && run.failedAt == i - first) std::rethrow_exception(run.error);
                take(run.looks[i - first]);
                run.looks[i - first] = ItemLook{};
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                run.ready = false;
                ++next;
            }
            taken.notify_one();
        }
    } catch (...) {
        stopAll();
        throw;
    }
    stopAll();
    return true;
}

}  // namespace

VoiceFindings FindVoiceFindings(const std::string& directory, const std::vector<AudioItemRecord>& records,
                                const ClipVisitor& visit, ClipOpening opening, const KnownFindings& known,
                                const RecordingLookup& recordings) {
    const std::string stored = StoredDirectory(directory);
    std::vector<std::vector<Finding>> shadowed = ShadowedFindings(records);
    VoiceFindings voice;
    voice.items.resize(records.size());
    const auto look = [&](std::size_t i, ItemLook& slot) {
        LookAtItem(i, records, stored, shadowed[i], opening, known, recordings, slot);
    };
    const auto take = [&](ItemLook& slot) {
        voice.counts.add(slot.item.status);
        if (visit) visit(slot.item, slot.clip);
        voice.items[slot.item.index] = std::move(slot.item);
    };
    // Each item's loads and measures are its own (the library loads
    // different clips on different threads at once), so they run on every
    // core; what the caller sees, and in which order, stays the same.
    // (A single clip, as a build worker looks at each clip it wrote, asks
    // the system for no count of cores.)
    const unsigned workers =
        records.size() <= 1 ? 1
                            : static_cast<unsigned>(std::min<std::size_t>(
                                  records.size(), std::max(1u, std::thread::hardware_concurrency())));
    const auto lookHere = [&] {
        for (std::size_t i = 0; i < records.size(); ++i) {
            ItemLook slot;
            look(i, slot);
            take(slot);
        }
    };
    if (workers <= 1 || !LookInOrder(records.size(), workers, look, take)) lookHere();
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
    // Reached only by a value that is none of the enumerators.
    return "warning";
}

}  // namespace adlib_tool
