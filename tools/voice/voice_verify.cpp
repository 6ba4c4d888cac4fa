#include "voice/voice_verify.h"

#include <map>
#include <set>

#include "catalog/catalog_paths.h"
#include "catalog/clip_file_name.h"
#include "voice/build_state.h"
#include "voice/file_hash.h"
#include "voice/voice_text_checks.h"

namespace adlib_tool {

namespace fs = std::filesystem;

std::vector<VerifiedItem> VerifyVoice(const fs::path& folder, const std::vector<AudioItemRecord>& records,
                                      const std::vector<std::size_t>& chosen, unsigned workers) {
    const BuildState state = LoadBuildState(folder);
    // The voice's texts as the build saw them: one per clip file, in the
    // catalogue's order (the manifest's), each with its first record's id.
    std::vector<TextCheckJob> jobs;
    std::vector<std::optional<KeptTextCheck>> kept;
    std::map<std::string, std::size_t> jobOfFile;
    for (const AudioItemRecord& record : records) {
        const std::string key = VoiceFileKey(record.fileName);
        if (jobOfFile.count(key)) continue;
        const auto clip = state.clips.find(key);
        if (clip == state.clips.end() || clip->second.text.empty()) continue;
        TextCheckJob job;
        job.clip = HostPath(CompletePath(StoredDirectory(folder.string()), record.fileName));
        job.text = clip->second.text;
        // The clip as it is now: a kept check of another content is moot.
        job.clipHash = HashFile(job.clip).value_or(std::string());
        job.id = record.id;
        jobOfFile[key] = jobs.size();
        jobs.push_back(job);
        kept.push_back(clip->second.textCheck);
    }
    std::set<std::size_t> wanted(chosen.begin(), chosen.end());
    // Only the chosen takes are checked; the others keep theirs, or none.
    std::vector<TextCheckJob> due = jobs;
    std::vector<std::optional<KeptTextCheck>> keep = kept;
    const std::vector<std::string> keys = TextCheckKeys(jobs);
    std::vector<bool> skip(jobs.size(), false);
    if (!wanted.empty()) {
        for (std::size_t i = 0; i < jobs.size(); ++i) skip[i] = true;
        for (std::size_t index : wanted) {
            if (index >= records.size()) continue;
            const auto job = jobOfFile.find(VoiceFileKey(records[index].fileName));
            if (job != jobOfFile.end()) skip[job->second] = false;
        }
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (skip[i]) {
                // Not asked for: given its own key, so it is left as it is.
                KeptTextCheck placeholder;
                placeholder.key = keys[i];
                keep[i] = placeholder;
            }
    }
    std::size_t checked = 0;
    const std::vector<std::optional<KeptTextCheck>> results = CheckVoiceTexts(due, keep, workers, checked);

    std::vector<VerifiedItem> items;
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (!wanted.empty() && !wanted.count(index)) continue;
        VerifiedItem item;
        item.record = records[index];
        const auto job = jobOfFile.find(VoiceFileKey(item.record.fileName));
        if (job != jobOfFile.end()) {
            item.text = jobs[job->second].text;
            item.result = results[job->second];
            item.kept = kept[job->second] && kept[job->second]->key == keys[job->second];
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace adlib_tool
