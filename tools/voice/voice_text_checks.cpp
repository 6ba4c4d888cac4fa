/*
 * Compares takes with their texts on several threads, but only where the answer could have
 * changed. Each check is stored under a key hashed from the clip's hash, its text and the ordered
 * texts of all the jobs; CheckVoiceTexts reuses a kept check whose key still matches and queues
 * the rest. The workers share one atomic position in that queue and write to separate result
 * slots. CheckAddedTake builds the job list for one new take and sends it through the same
 * function, with the other jobs marked as already checked.
 */
#include "voice/voice_text_checks.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <xxhash.h>

#include "catalog/clip_file_name.h"
#include "media/clip_text_check.h"
#include "media/spoken_text.h"
#include "voice/file_hash.h"
#include "voice/stop_signal.h"

namespace adlib_tool {

std::string TextCheckKey(const std::string& clipHash, const std::string& text,
                         const std::vector<std::string>& voiceTexts) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    // Each part after its length, so that no two lists of parts run together.
    const auto add = [state](const std::string& part) {
        // Without the lengths, "ab","c" and "a","bc" would hash alike; with them the input is
        // "2:ab1:c" against "1:a2:bc".
        const std::string length = std::to_string(part.size()) + ":";
        XXH3_128bits_update(state, length.data(), length.size());
        XXH3_128bits_update(state, part.data(), part.size());
    };
    add(clipHash);
    add(text);
    for (const std::string& other : voiceTexts) add(other);
    // The canonical form has a fixed byte order, so the key does not depend on the machine's. Its
    // 16 bytes become 32 lowercase hex digits: 0xA7 gives "a7".
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
    XXH3_freeState(state);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : canonical.digest) {
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0F];
    }
    return key;
}

// All keys share the one list of texts in job order, so changing, adding or moving a single text
// changes every key and makes every job due again.
std::vector<std::string> TextCheckKeys(const std::vector<TextCheckJob>& jobs) {
    std::vector<std::string> texts;
    for (const TextCheckJob& job : jobs) texts.push_back(job.text);
    std::vector<std::string> keys;
    for (const TextCheckJob& job : jobs) keys.push_back(TextCheckKey(job.clipHash, job.text, texts));
    return keys;
}

std::vector<std::optional<KeptTextCheck>> CheckVoiceTexts(const std::vector<TextCheckJob>& jobs,
                                                          const std::vector<std::optional<KeptTextCheck>>& kept,
                                                          unsigned workers, std::size_t& checked) {
    checked = 0;
    const std::vector<std::string> keys = TextCheckKeys(jobs);
    std::vector<std::optional<KeptTextCheck>> results(jobs.size());
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // `kept` may be shorter than `jobs`: a job past its end is due, like one with no kept
        // check.
        if (i < kept.size() && kept[i] && kept[i]->key == keys[i])
            results[i] = kept[i];
        else
            due.push_back(i);
    }
    if (due.empty()) return results;
    std::vector<std::string> texts;
    for (const TextCheckJob& job : jobs) texts.push_back(job.text);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    const auto work = [&] {
        // Each worker its own decoder: pocketsphinx's are not thread-safe.
        TextRecogniser recogniser(texts);
        for (;;) {
            if (StopOnSignal::requested()) return;
            // Each position goes to exactly one worker, and `results` has its full size already,
            // so the slots are written without a lock.
            const std::size_t n = next.fetch_add(1);
            if (n >= due.size()) return;
            const std::size_t i = due[n];
            KeptTextCheck result;
            result.key = keys[i];
            result.check = CheckClipText(recogniser, jobs[i].clip.string(), jobs[i].text, i);
            // soundsLike is an index into this run's jobs; the id and text are copied out so that
            // the result can be read without the job list.
            if (result.check.soundsLike && *result.check.soundsLike < jobs.size()) {
                result.soundsLikeId = jobs[*result.check.soundsLike].id;
                result.soundsLikeText = jobs[*result.check.soundsLike].text;
            }
            results[i] = std::move(result);
            ++done;
        }
    };
    // Between one worker and one per due job: 8 asked for with 3 due gives 3, and 0 gives 1.
    workers = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(due.size())));
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is itself a worker; with one worker no thread is
    // started.
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    checked = done;
    return results;
}

std::optional<KeptTextCheck> CheckAddedTake(const BuildState& state, const std::vector<AudioItemRecord>& records,
                                            const std::string& fileName, const std::filesystem::path& clip,
                                            const std::string& text) {
    if (text.empty() || !HaveRecogniser()) return std::nullopt;
    const std::optional<std::string> hash = HashFile(clip);
    if (!hash) return std::nullopt;
    const std::string addedKey = VoiceFileKey(fileName);
    std::vector<TextCheckJob> jobs;
    std::set<std::string> seen;
    std::size_t added = 0;
    for (const AudioItemRecord& record : records) {
        const std::string key = VoiceFileKey(std::string(adlib::FieldText(record.fileName)));
        // Several items can play one file: the first record makes the job and gives its id.
        if (!seen.insert(key).second) continue;
        TextCheckJob job;
        job.id = record.id;
        if (key == addedKey) {
            added = jobs.size();
            job.clip = clip;
            job.text = text;
            job.clipHash = *hash;
        } else {
            const auto known = state.clips.find(key);
            if (known == state.clips.end() || known->second.text.empty()) continue;
            job.text = known->second.text;
        }
        jobs.push_back(job);
    }
    // If no record names the new file, `added` is still 0 and may point at another job; that job's
    // clip path is empty, so the comparison catches it.
    if (jobs.empty() || jobs[added].clip != clip) return std::nullopt;
    // Only the added take is checked: every other job is given its own key.
    const std::vector<std::string> keys = TextCheckKeys(jobs);
    std::vector<std::optional<KeptTextCheck>> kept(jobs.size());
    // These jobs have no clip path or hash and must not be run. The added take's key is
    // unaffected, since it takes only their texts.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (i != added) kept[i] = KeptTextCheck{keys[i], {}, 0, {}};
    std::size_t checked = 0;
    return CheckVoiceTexts(jobs, kept, 1, checked)[added];
}

std::vector<std::vector<std::string>> FirstUnknownWords(const std::vector<std::string>& texts) {
    std::vector<std::vector<std::string>> firsts(texts.size());
    // Shared by all the texts: a word unknown in texts 0 and 2 is listed for 0 only.
    std::set<std::string> named;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (const std::string& word : UnknownWords(SpokenWords(texts[i])))
            if (named.insert(word).second) firsts[i].push_back(word);
    return firsts;
}

std::string UnknownWordsAdvice(const std::vector<std::string>& unknown) {
    return UnknownWordsMessage(unknown) + ": write " + (unknown.size() == 1 ? "it" : "them") + " as " +
           (unknown.size() == 1 ? "it is" : "they are") + " said";
}

}  // namespace adlib_tool
