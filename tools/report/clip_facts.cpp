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

}  // namespace

ClipFacts MeasureFacts(adlib::Samples samples, int samplePeak, SpectrogramMaker& spectrograms) {
    ClipFacts facts;
    facts.measured = true;
    LoudnessMeter meter(adlib::kDeliveredRate, false);
    meter.Add(samples.data, samples.size);
    const Loudness loudness = meter.Measure();
    facts.lufs = loudness.lufs;
    if (loudness.method == LoudnessMethod::Ungated) facts.ungatedSeconds = loudness.seconds;
    facts.truePeak = TruePeakDb(samples.data, samples.size, samplePeak);
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(samples.data, samples.size * sizeof(std::int16_t))));
    facts.hash = hash;
    const std::string envelope = MinMaxEnvelope(samples, kDetailColumns);
    facts.thumbnail = NarrowEnvelope(envelope, kThumbnailColumns);
    const Spectrogram spectrogram = spectrograms.make(samples);
    facts.detail.envelope = Base64(envelope);
    facts.detail.columns = envelope.size() / 2;
    facts.detail.cells = Base64(spectrogram.cells);
    facts.detail.frames = spectrogram.frames;
    facts.detail.rows = spectrogram.rows;
    facts.detail.secondsPerFrame = spectrogram.secondsPerFrame;
    return facts;
}

MeasurePool::MeasurePool(std::size_t items, unsigned threads) : facts_(items) {
    if (threads == 0) threads = std::max(std::thread::hardware_concurrency(), 1u);
    // FFTW plans are made here, one for each worker: planning is not
    // thread-safe, running distinct plans is.
    for (unsigned i = 0; i < threads; ++i)
        makers_.push_back(std::make_unique<SpectrogramMaker>(kSpectrogramRows, kSpectrogramMaxFrames));
    if (threads == 1) return;
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, i] { work(*makers_[i]); });
}

MeasurePool::~MeasurePool() { stop(); }

void MeasurePool::run(MeasureJob& job, SpectrogramMaker& spectrograms) {
    const adlib::Bytes pcm = job.clip.bytes();
    // Each job writes only its own slot.
    ClipFacts& facts = facts_[job.index];
    facts = MeasureFacts(adlib::SamplesOf(pcm), job.samplePeak, spectrograms);
    if (job.embed) facts.embedded = WavDataUri(pcm);
    if (job.file) WriteWavFile(*job.file, pcm);
}

void MeasurePool::submit(MeasureJob job) {
    if (workers_.empty()) {
        run(job, *makers_[0]);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kQueuedPerWorker * workers_.size() || failure_; });
    if (failure_) return;  // finish() reports it
    queue_.push_back(std::move(job));
    ready_.notify_one();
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
        try {
            run(job, spectrograms);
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
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
        if (busy_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

void MeasurePool::writeKept(const std::vector<ReportAudio::Spilled>& items) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || failure_; });
        if (failure_) return;  // finish() reports it
    }
    ForEachInParallel(items.size(), [&](std::size_t i) {
        std::string& kept = facts_[items[i].index].embedded;
        if (items[i].file) WriteWavFileOfDataUri(*items[i].file, kept);
        std::string().swap(kept);
    });
}

void MeasurePool::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    workers_.clear();
}

std::vector<ClipFacts> MeasurePool::finish() {
    stop();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(facts_);
}

}  // namespace adlib_tool

namespace adlib_tool {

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
