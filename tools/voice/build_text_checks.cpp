/*
 * Pairs the plan's clips with their texts, checks them or carries earlier checks over, and stores
 * the outcome in the build state. TextCheckJobsOf gathers the work along with an index back into
 * the plan; CheckBuildTexts reads the kept checks through that index, gets one result for each job
 * and writes it back the same way. The state must already hold the clips, since a job without an
 * entry there is passed over. UnknownWordNotes works from the listing alone and touches no state.
 */
#include "voice/build_text_checks.h"

#include <chrono>

#include "catalog/clip_file_name.h"
#include "media/text_recogniser.h"

namespace adlib_tool {

namespace fs = std::filesystem;

std::vector<TextCheckJob> TextCheckJobsOf(const BuildPlan& plan, const BuildState& state, const fs::path& folder,
                                          std::vector<std::size_t>& jobIndex) {
    std::vector<TextCheckJob> jobs;
    jobIndex.clear();
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const ClipJob& job = plan.jobs[i];
        if (!job.settings.text || job.settings.text->empty()) continue;
        // The hash that identifies the clip's content comes from the state, so a clip without an
        // entry there cannot become a check.
        const auto clip = state.clips.find(VoiceFileKey(job.fileName));
        if (clip == state.clips.end()) continue;
        TextCheckJob check;
        check.clip = folder / plan.clipLocations[i];
        check.text = *job.settings.text;
        check.clipHash = clip->second.outputHash;
        for (const AudioItemRecord& record : plan.records) {
            if (VoiceFileKey(record.fileName) == VoiceFileKey(job.fileName)) {
                check.id = record.id;
                break;
            }
        }
        jobs.push_back(check);
        // Grows in step with `jobs`, skipped plan jobs included in the numbering: if only plan
        // jobs 0 and 2 qualify, `jobIndex` is {0, 2}.
        jobIndex.push_back(i);
    }
    return jobs;
}

BuildTextChecks CheckBuildTexts(const BuildPlan& plan, const fs::path& folder, BuildState& state, unsigned workers,
                                bool enabled) {
    const auto started = std::chrono::steady_clock::now();
    BuildTextChecks run;
    std::vector<std::size_t> jobIndex;
    const std::vector<TextCheckJob> jobs = TextCheckJobsOf(plan, state, folder, jobIndex);
    std::vector<std::optional<KeptTextCheck>> kept;
    // TextCheckJobsOf returned only clips found in the state, so operator[] adds no entry here.
    // `kept[i]` belongs to `jobs[i]`.
    for (std::size_t index : jobIndex) kept.push_back(state.clips[VoiceFileKey(plan.jobs[index].fileName)].textCheck);
    std::vector<std::optional<KeptTextCheck>> results;
    // Without the recogniser nothing is checked, nor kept: a build that has
    // it checks every take then.
    if (enabled && !HaveRecogniser()) {
        enabled = false;
        if (!jobs.empty()) run.withoutRecogniser = std::string("text not checked: ") + kNoRecogniser;
    }
    if (enabled) {
        results = CheckVoiceTexts(jobs, kept, workers, run.checked);
    } else {
        // The keys are made from the whole job list at once. A kept check survives only if its key
        // equals the one computed now; otherwise an empty result takes its place and clears the
        // old check below.
        const std::vector<std::string> keys = TextCheckKeys(jobs);
        for (std::size_t i = 0; i < jobs.size(); ++i)
            results.push_back(kept[i] && kept[i]->key == keys[i] ? kept[i] : std::nullopt);
    }
    // A clip without a text now has no check either.
    for (const ClipJob& job : plan.jobs)
        if (!job.settings.text || job.settings.text->empty()) {
            // Looked up with find, so that a clip the state does not know gains no empty entry.
            const auto clip = state.clips.find(VoiceFileKey(job.fileName));
            if (clip != state.clips.end()) clip->second.textCheck.reset();
        }
    for (std::size_t i = 0; i < jobs.size(); ++i)
        state.clips[VoiceFileKey(plan.jobs[jobIndex[i]].fileName)].textCheck = results[i];
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
}

std::vector<ListingError> UnknownWordNotes(const Listing& listing) {
    std::vector<ListingError> notes;
    if (!HaveRecogniser()) return notes;
    std::vector<std::string> texts;
    std::vector<std::size_t> lines;
    for (const ListedItem& item : listing.items) {
        if (!item.settings.text || item.settings.text->empty()) continue;
        texts.push_back(*item.settings.text);
        // Keeps pace with `texts`, so that index i of the answer leads back to the manifest line
        // of that text.
        lines.push_back(item.line);
    }
    const std::vector<std::vector<std::string>> unknown = FirstUnknownWords(texts);
    for (std::size_t i = 0; i < unknown.size(); ++i)
        if (!unknown[i].empty()) notes.push_back({lines[i], UnknownWordsAdvice(unknown[i])});
    return notes;
}

}  // namespace adlib_tool
