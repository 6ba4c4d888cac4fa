#include "report/clip_facts.h"

#include <algorithm>
#include <cmath>

#include "clip/findings_json.h"
#include "media/loudness_meter.h"
#include "report/page_text.h"
#include "report/report_audio.h"
#include "report/waveform_envelope.h"

namespace adlib_tool {
namespace {

constexpr std::size_t kThumbnailColumns = 100;
constexpr std::size_t kDetailColumns = 800;
constexpr std::size_t kSpectrogramRows = 128;
constexpr std::size_t kSpectrogramMaxFrames = 600;
constexpr std::size_t kQueueLimit = 256;

}  // namespace

ClipFacts MeasureFacts(adlib::Samples samples, SpectrogramMaker& spectrograms) {
    ClipFacts facts;
    facts.measured = true;
    facts.measures = MeasureClip(samples);
    // Integrated loudness only: the true peak's oversampling would cost more
    // than everything else here, and the sample peak and the clipping flag
    // say what a voice builder needs of the peaks.
    LoudnessMeter meter(16000, false);
    meter.Add(samples.data, samples.size);
    const Loudness loudness = meter.Measure();
    facts.lufs = loudness.lufs;
    if (loudness.method == LoudnessMethod::Ungated) facts.ungatedSeconds = loudness.seconds;
    const std::string envelope = MinMaxEnvelope(samples, kDetailColumns);
    facts.thumbnail = NarrowEnvelope(envelope, kThumbnailColumns);
    const Spectrogram spectrogram = spectrograms.make(samples);
    // nlohmann-json writes the numbers; the two base64 strings go in
    // beside them as they are, since base64 is ASCII that neither JSON nor
    // the page's script element would escape, and running them through
    // the serializer byte by byte would cost more than measuring the clip.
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
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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
