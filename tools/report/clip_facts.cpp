#include "report/clip_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <xxhash.h>

#include "clip/findings_json.h"
#include "media/loudness_meter.h"
#include "media/true_peak.h"
#include "report/page_text.h"
#include "report/report_audio.h"
#include "report/waveform_envelope.h"

namespace adlib_tool {
namespace {

// Sized so that a page without audio stays near 4 KB an item: a table
// thumbnail of 100 columns, a detail envelope of 400 and a spectrogram
// thumbnail of 48 frames by 32 bands.
constexpr std::size_t kThumbnailColumns = 100;
constexpr std::size_t kDetailColumns = 400;
constexpr std::size_t kSpectrogramRows = 32;
constexpr std::size_t kSpectrogramMaxFrames = 48;
constexpr std::size_t kQueueLimit = 256;

}  // namespace

std::vector<SampleRun> ClippedRuns(adlib::Samples samples, std::size_t atLeast, std::size_t atMost) {
    std::vector<SampleRun> runs;
    std::size_t run = 0;
    for (std::size_t i = 0; i <= samples.size; ++i) {
        const bool full = i < samples.size && (samples[i] == 32767 || samples[i] == -32768);
        if (full) {
            ++run;
            continue;
        }
        if (run >= atLeast) {
            if (runs.size() == atMost) break;
            runs.push_back({static_cast<std::uint32_t>(i - run), static_cast<std::uint32_t>(run)});
        }
        run = 0;
    }
    return runs;
}

ClipFacts MeasureFacts(adlib::Samples samples, SpectrogramMaker& spectrograms) {
    ClipFacts facts;
    facts.measured = true;
    facts.measures = MeasureClip(samples);
    LoudnessMeter meter(16000, false);
    meter.Add(samples.data, samples.size);
    const Loudness loudness = meter.Measure();
    facts.lufs = loudness.lufs;
    if (loudness.method == LoudnessMethod::Ungated) facts.ungatedSeconds = loudness.seconds;
    facts.truePeak = TruePeakDb(samples.data, samples.size);
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(samples.data, samples.size * sizeof(std::int16_t))));
    facts.hash = hash;
    facts.clippedRuns = ClippedRuns(samples, kFullScaleRun, kMaxClippedRuns);
    const std::string envelope = MinMaxEnvelope(samples, kDetailColumns);
    facts.thumbnail = NarrowEnvelope(envelope, kThumbnailColumns);
    const Spectrogram spectrogram = spectrograms.make(samples);
    // nlohmann-json writes the numbers; the two base64 strings go in
    // beside them as they are, since base64 is ASCII that neither JSON nor
    // the page's script element would escape.
    const Json numbers = {{"columns", envelope.size() / 2},
                          {"frames", spectrogram.frames},
                          {"rows", spectrogram.rows},
                          {"secondsPerFrame", spectrogram.secondsPerFrame},
                          {"floorDb", kSpectrogramFloorDb}};
    const std::string rest = JsonForScript(numbers);
    facts.detailJson = "{\"envelope\":\"" + Base64(envelope) + "\",\"cells\":\"" + Base64(spectrogram.cells) +
                       "\"," + rest.substr(1);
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

void MeasurePool::run(Job& job, SpectrogramMaker& spectrograms) {
    const adlib::Bytes pcm{reinterpret_cast<const unsigned char*>(job.pcm.data()), job.pcm.size()};
    // Each job writes only its own slot.
    if (job.measure) facts_[*job.measure] = MeasureFacts(adlib::SamplesOf(pcm), spectrograms);
    if (job.file) WriteWavFile(*job.file, pcm);
}

void MeasurePool::push(Job job) {
    if (workers_.empty()) {
        run(job, *makers_[0]);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kQueueLimit || failure_; });
    if (failure_) return;  // finish() reports it
    queue_.push_back(std::move(job));
    ready_.notify_one();
}

void MeasurePool::submit(std::size_t index, adlib::Bytes pcm, std::optional<std::filesystem::path> file) {
    push({index, std::string(reinterpret_cast<const char*>(pcm.data), pcm.size), std::move(file)});
}

void MeasurePool::write(std::string pcm, std::filesystem::path file) {
    push({std::nullopt, std::move(pcm), std::move(file)});
}

void MeasurePool::work(SpectrogramMaker& spectrograms) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            room_.notify_one();
        }
        try {
            run(job, spectrograms);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            room_.notify_all();
        }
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
    workers_.clear();
}

std::vector<ClipFacts> MeasurePool::finish() {
    stop();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(facts_);
}

}  // namespace adlib_tool
