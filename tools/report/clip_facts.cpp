#include "report/clip_facts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include <xxhash.h>

#include "media/loudness_meter.h"
#include "media/true_peak.h"
#include "report/page_text.h"
#include "report/report_audio.h"
#include "report/waveform_envelope.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

// Sized so that a page without audio stays near 4 KB an item: a table
// thumbnail of 100 columns, a detail envelope of 400 and a spectrogram
// thumbnail of 48 frames by 32 bands.
constexpr std::size_t kThumbnailColumns = 100;
constexpr std::size_t kDetailColumns = 400;
constexpr std::size_t kSpectrogramRows = 32;
constexpr std::size_t kSpectrogramMaxFrames = 48;
// Clips loaded ahead of the workers, for each worker: enough to keep
// them busy, few enough that the loaded PCM waiting stays small.
constexpr std::size_t kQueuedPerWorker = 4;
// Blocks made ahead of the one the page waits for (a slow clip holds the
// rest back), for each worker.
constexpr std::size_t kBlocksAheadPerWorker = 16;
// Kept clips' blocks made at once when they are linked after all.
constexpr std::size_t kKeptBatch = 1024;

}  // namespace

std::string HashText(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

ClipFacts MeasureFacts(adlib::Samples samples, int samplePeak, SpectrogramMaker& spectrograms) {
    ClipFacts facts;
    facts.measured = true;
    LoudnessMeter meter(adlib::kDeliveredRate, false);
    meter.Add(samples.data, samples.size);
    const Loudness loudness = meter.Measure();
    facts.lufs = loudness.lufs;
    if (loudness.method == LoudnessMethod::Ungated) facts.ungatedSeconds = loudness.seconds;
    facts.truePeak = TruePeakDb(samples.data, samples.size, samplePeak);
    facts.hash = XXH3_64bits(samples.data, samples.size * sizeof(std::int16_t));
    const std::string envelope = MinMaxEnvelope(samples, kDetailColumns);
    facts.thumbnail = NarrowEnvelope(envelope, kThumbnailColumns);
    const Spectrogram spectrogram = spectrograms.make(samples);
    facts.detail = std::make_unique<DetailPlots>();
    facts.detail->envelope = Base64(envelope);
    facts.detail->columns = envelope.size() / 2;
    facts.detail->cells = Base64(spectrogram.cells);
    facts.detail->frames = spectrogram.frames;
    facts.detail->rows = spectrogram.rows;
    facts.detail->secondsPerFrame = spectrogram.secondsPerFrame;
    return facts;
}

MeasurePool::MeasurePool(std::size_t items, BlockStream blocks, unsigned threads)
    : blocks_(std::move(blocks)), facts_(items) {
    if (threads == 0) threads = std::max(std::thread::hardware_concurrency(), 1u);
    // FFTW plans are made here, one for each worker: planning is not
    // thread-safe, running distinct plans is.
    for (unsigned i = 0; i < threads; ++i)
        makers_.push_back(std::make_unique<SpectrogramMaker>(kSpectrogramRows, kSpectrogramMaxFrames));
    if (threads == 1) return;
    madeBlocks_.resize(kBlocksAheadPerWorker * threads);
    blockMade_.resize(madeBlocks_.size());
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, i] { work(*makers_[i]); });
}

MeasurePool::~MeasurePool() { stop(); }

std::string MeasurePool::run(MeasureJob& job, SpectrogramMaker& spectrograms) {
    const adlib::Bytes pcm = job.clip.bytes();
    // Each job writes only its own slot.
    ClipFacts& facts = facts_[job.index];
    facts = MeasureFacts(adlib::SamplesOf(pcm), job.samplePeak, spectrograms);
    if (job.embed) facts.embedded = WavDataUri(pcm);
    if (job.file) WriteWavFile(*job.file, pcm);
    if (!job.blockNow || !blocks_.make) return {};
    std::string block = blocks_.make(job.index, facts, job.audioLink);
    facts.detail.reset();
    return block;
}

void MeasurePool::submit(MeasureJob job) {
    if (workers_.empty()) {
        const std::string block = run(job, *makers_[0]);
        if (!block.empty() && blocks_.write) blocks_.write(block);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] {
        return (queue_.size() < kQueuedPerWorker * workers_.size() && submitted_ - delivered_ < madeBlocks_.size()) ||
               failure_;
    });
    if (failure_) return;  // finish() reports it
    job.sequence = submitted_++;
    queue_.push_back(std::move(job));
    ready_.notify_one();
}

void MeasurePool::deliver(std::size_t sequence, std::string block, std::unique_lock<std::mutex>& lock) {
    const std::size_t room = madeBlocks_.size();
    madeBlocks_[sequence % room] = std::move(block);
    blockMade_[sequence % room] = true;
    // One thread sends the blocks at a time; it sends those that others
    // make meanwhile, too.
    if (delivering_) return;
    delivering_ = true;
    while (blockMade_[delivered_ % room]) {
        const std::string next = std::move(madeBlocks_[delivered_ % room]);
        madeBlocks_[delivered_ % room] = std::string();
        blockMade_[delivered_ % room] = false;
        lock.unlock();
        std::exception_ptr error;
        try {
            if (!next.empty() && blocks_.write) blocks_.write(next);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !failure_) failure_ = error;
        ++delivered_;
        room_.notify_one();
    }
    delivering_ = false;
}

void MeasurePool::work(SpectrogramMaker& spectrograms) {
    for (;;) {
        MeasureJob job;  // its PCM is freed here, off the loading thread
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
            room_.notify_one();
        }
        std::string block;
        try {
            block = run(job, spectrograms);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The first item's failure is told, as a run in item order
            // would meet it: the jobs before a failed one were all handed
            // in, and are still run.
            if (!failure_ || job.index < failureIndex_) {
                failure_ = std::current_exception();
                failureIndex_ = job.index;
            }
            room_.notify_all();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // A failed job sends no block, and the ones after it still go.
        deliver(job.sequence, std::move(block), lock);
        --busy_;
        if (busy_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

void MeasurePool::writeKept(const std::vector<ReportAudio::Spilled>& items, const std::vector<std::string>& links) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || failure_; });
        if (failure_) return;  // finish() reports it
    }
    // No worker runs now; the blocks go out here, in item order, before
    // any clip submitted later.
    std::vector<std::string> blocks;
    for (std::size_t first = 0; first < items.size(); first += kKeptBatch) {
        blocks.assign(std::min(kKeptBatch, items.size() - first), std::string());
        ForEachInParallel(blocks.size(), [&](std::size_t i) {
            const ReportAudio::Spilled& item = items[first + i];
            ClipFacts& facts = facts_[item.index];
            if (item.file) WriteWavFileOfDataUri(*item.file, facts.embedded);
            std::string().swap(facts.embedded);
            if (!facts.measured || !blocks_.make) return;
            blocks[i] = blocks_.make(item.index, facts, links[first + i]);
            facts.detail.reset();
        });
        if (blocks_.write)
            for (const std::string& block : blocks)
                if (!block.empty()) blocks_.write(block);
    }
}

void MeasurePool::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    // With the list empty, a second call has nothing to join, as when the destructor follows
    // finish().
    workers_.clear();
}

std::vector<ClipFacts> MeasurePool::finish() {
    stop();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(facts_);
}

}  // namespace adlib_tool

namespace adlib_tool {

// Threads claim indexes from one atomic counter, so a slow task holds up no fixed share of the
// others. The caller works too: 3 items on 8 cores start 2 threads, and 0 items start none.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) failure = std::current_exception();
                // Moves the counter to the end so that no further index is claimed; tasks already
                // running still finish.
                next = count;
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(count, std::max(std::thread::hardware_concurrency(), 1u));
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace adlib_tool
