// Different clips on different threads, while other threads read the one
// catalogue: every thread's results must be byte for byte what the same
// work gives on a single thread. CI also runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adlib.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

// Three formats in three sizes. CatalogBytes states the count in one byte with a zero byte behind
// it, so this must stay below 256.
constexpr int kClipCount = 9;
constexpr int kClipThreads = 12;
constexpr int kLookupThreads = 4;
constexpr int kRounds = 12;
constexpr std::uint16_t kFirstId = 100;

std::string ClipItemName(int k) { return "Clip " + std::to_string(k); }
std::string ClipFileName(int k) { return "clip" + std::to_string(k) + ".wav"; }

void Append(Bytes& transcript, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    transcript.insert(transcript.end(), bytes, bytes + size);
}

void AppendNumber(Bytes& transcript, std::int64_t value) { Append(transcript, &value, sizeof value); }

// "audiocfg.dat": a 16-bit count, then 290-byte records.
Bytes CatalogBytes() {
    Bytes file = {static_cast<unsigned char>(kClipCount), 0};
    for (int k = 0; k < kClipCount; ++k) {
        AudioItemRecord record{};
        record.id = static_cast<std::uint16_t>(kFirstId + k);
        std::strcpy(record.name, ClipItemName(k).c_str());
        std::strcpy(record.fileName, ClipFileName(k).c_str());
        Append(file, &record, sizeof record);
    }
    return file;
}

// Nine clips: each format in three sizes, with contents that differ.
void WriteClips(const TempDir& dir) {
    const WaveFormat formats[] = {PcmFormat(), ALawFormat(), MuLawFormat()};
    const std::size_t sizes[] = {1001, 2048, 4093};
    for (int k = 0; k < kClipCount; ++k) {
        // k / 3 picks the size and k % 3 the format: clip 5 has 2048 mu-law codes, which come out
        // as 8192 bytes of PCM.
        Bytes samples(sizes[k / 3]);
        // The shifted term keeps the bytes from repeating every 256: each is 8 higher, modulo 256,
        // than the one 256 places before it, so samples taken from a wrong offset show. The k * 7
        // term does the same for samples of a wrong clip.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 31 + k * 7 + (i >> 5));
        dir.Write(ClipFileName(k), WaveBytes(CanonicalWave(formats[k % 3], samples)));
    }
}

// One clip worker: loads clips in every way the library offers, streams
// them in request sizes of its own, and clears them. Counts the loads that
// failed, so that a run in which nothing loads cannot pass.
Bytes ClipWork(int worker, std::atomic<int>& failedLoads) {
    Bytes transcript;
    // Worker 0 asks for 1, 12, 1000, 3 and 517 bytes in turn. G.711 clips advance in whole groups
    // of four, so requests of 1 and 3 bring them no further; the second entry is at least 12,
    // which keeps the loop below moving.
    const std::uint32_t requests[] = {static_cast<std::uint32_t>(worker + 1), 4u * static_cast<std::uint32_t>(worker + 3),
                                      1000, 3, 517};
    for (int round = 0; round < kRounds; ++round) {
        for (int j = 0; j < 3; ++j) {
            // The step of 4 gives three different clips in a round, such as 0, 4 and 8 for worker
            // 0 in round 0. With 12 workers and 9 clips some share files: workers 0 and 9 pick the
            // same ones, each with an AudioClip of its own.
            const int k = (worker + 4 * j + round) % kClipCount;
            const int way = (worker + j + round) % 4;
            AudioClip clip{};
            std::int32_t result;
            switch (way) {
            case 0: result = ADLIB_LoadAudio(ClipFileName(k).c_str(), &clip, 1); break;
            case 1: result = ADLIB_LoadAudioEx(("@" + ClipItemName(k)).c_str(), &clip, 1); break;
            case 2: result = ADLIB_LoadAudioEx(("#" + std::to_string(kFirstId + k)).c_str(), &clip, 0); break;
            default: result = ADLIB_LoadAudio(ClipFileName(k).c_str(), &clip, 0); break;
            }
            if (result != ADLIB_OK) ++failedLoads;
            AppendNumber(transcript, result);
            AppendNumber(transcript, clip.formatTag);
            AppendNumber(transcript, clip.pcmLength);
            if (clip.pcmBuffer != nullptr) Append(transcript, clip.pcmBuffer, clip.pcmLength);
            if (clip.stream != nullptr) {
                std::uint32_t delivered = 0;
                for (std::size_t r = 0; delivered < clip.pcmLength; ++r) {
                    const std::uint32_t bytes =
                        std::min(requests[(r + static_cast<std::size_t>(round)) % 5], clip.pcmLength - delivered);
                    // The whole buffer is recorded, filler included, so bytes that the call leaves
                    // unwritten are compared as well.
                    Bytes out(bytes, 0xEE);
                    AppendNumber(transcript, ADLIB_GetAudioSegment(&clip, bytes, out.data()));
                    Append(transcript, out.data(), out.size());
                    // A request of 517 bytes advances a G.711 clip by 516. Adding the full request
                    // would end the loop before the last samples were fetched.
                    delivered += clip.formatTag == 1 ? bytes : bytes / 4 * 4;
                }
            }
            ADLIB_ClearAudio(&clip);
            AppendNumber(transcript, clip.stream == nullptr && clip.pcmBuffer == nullptr);
        }
    }
    return transcript;
}

// One lookup worker: every lookup and resolution the catalogue answers.
Bytes LookupWork(int worker) {
    Bytes transcript;
    for (int round = 0; round < kRounds; ++round) {
        AppendNumber(transcript, ADLIB_GetAudioItemCount());
        // Goes one past the last clip so that misses are covered too: index 9 here, and "@Clip 9"
        // and "#109" below, match nothing in the catalogue.
        for (int k = 0; k < kClipCount + 1; ++k) {
            AudioItemRecord record;
            // Gives the record a known content before the first call, since a lookup that misses
            // leaves it alone and indeterminate bytes could differ between runs.
            std::memset(&record, worker, sizeof record);
            AppendNumber(transcript, ADLIB_GetAudioItem(k, &record));
            AppendNumber(transcript, ADLIB_GetAudioItemByID(kFirstId + (k + worker) % (kClipCount + 1), &record));
            std::string upper = ClipItemName((k + round) % kClipCount);
            std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
            AppendNumber(transcript, ADLIB_GetAudioItemByName(upper.c_str(), &record));
            Append(transcript, &record, sizeof record);

            char realName[ADLIB_PATH_BUFFER];
            std::memset(realName, 'x', sizeof realName);
            for (const std::string& reference :
                 {"@" + ClipItemName(k), "#" + std::to_string(kFirstId + k), std::string("plain.wav")}) {
                AppendNumber(transcript, ADLIB_GetRealName(reference.c_str(), realName));
                Append(transcript, realName, sizeof realName);
            }
        }
    }
    return transcript;
}

// Loads the catalogue before any worker starts and frees it after the threads are joined, so the
// workers only read it. The load also sets the directory that completes their relative clip names.
class Concurrency : public ::testing::Test {
protected:
    void SetUp() override {
        WriteClips(dir_);
        dir_.Write("audiocfg.dat", CatalogBytes());
        ASSERT_EQ(ADLIB_LoadAudioItems(dir_.str().c_str()), ADLIB_OK);
        ASSERT_EQ(ADLIB_GetAudioItemCount(), kClipCount);
    }
    void TearDown() override { ADLIB_FreeAudioItems(); }

    TempDir dir_;
};

TEST_F(Concurrency, ClipsAndLookupsOnSixteenThreadsMatchOneThread) {
    std::atomic<int> failedLoads{0};
    std::vector<std::function<Bytes()>> work;
    // t is copied because the job runs after the loop has moved on; failedLoads is shared by
    // reference and outlives the joined threads.
    for (int t = 0; t < kClipThreads; ++t) work.emplace_back([t, &failedLoads] { return ClipWork(t, failedLoads); });
    for (int t = 0; t < kLookupThreads; ++t) work.emplace_back([t] { return LookupWork(t); });

    std::vector<Bytes> alone;
    for (const auto& job : work) alone.push_back(job());
    ASSERT_EQ(failedLoads.load(), 0);

    // Sized before the threads start: each writes to an element of its own, so no lock is needed
    // and no element moves.
    std::vector<Bytes> together(work.size());
    // Holds the threads back until all are created, so that the early ones do not finish alone.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < work.size(); ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            together[t] = work[t]();
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    // The counter is not reset after the single-threaded run, but it was asserted to be 0 there,
    // so a failure counted here comes from the threads.
    EXPECT_EQ(failedLoads.load(), 0);

    for (std::size_t t = 0; t < work.size(); ++t) {
        // Two empty transcripts would compare equal and prove nothing.
        EXPECT_FALSE(alone[t].empty());
        EXPECT_TRUE(together[t] == alone[t]) << "thread " << t << " differs from the single-threaded run";
    }
}

}  // namespace
}  // namespace adlib_test
