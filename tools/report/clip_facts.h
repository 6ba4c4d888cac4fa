// What the report measures of one clip that the library accepted, and the
// pool of threads that measures a voice's clips while the library loads
// the next ones (the measuring costs far more than the loading).
#ifndef ADLIB_TOOLS_REPORT_CLIP_FACTS_H
#define ADLIB_TOOLS_REPORT_CLIP_FACTS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adlib.hpp"
#include "clip/clip_flags.h"
#include "report/spectrogram.h"

namespace adlib_tool {

// A run of full-scale samples: the first sample and how many.
struct SampleRun {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

struct ClipFacts {
    bool measured = false;
    ClipMeasures measures;
    double lufs = 0;         // integrated, EBU R128 (ungated under 400 ms); -inf when silent
    double ungatedSeconds = 0;  // > 0: a short clip, measured ungated over this length
    double truePeak = 0;     // dBTP, 4x oversampled; -inf for digital silence
    std::string hash;        // of the delivered PCM: 16 hex digits (XXH3, 64 bits)
    std::vector<SampleRun> clippedRuns;  // the first kMaxClippedRuns runs of kFullScaleRun or more
    std::string thumbnail;   // min/max envelope for the table (waveform_envelope.h)
    // The detail view's plots for a page that holds no audio of this clip
    // (a page with the PCM draws them itself): a JSON object with a compact
    // envelope and a thumbnail spectrogram.
    std::string detailJson;
};

constexpr std::size_t kMaxClippedRuns = 64;

ClipFacts MeasureFacts(adlib::Samples samples, SpectrogramMaker& spectrograms);
std::vector<SampleRun> ClippedRuns(adlib::Samples samples, std::size_t atLeast, std::size_t atMost);

class MeasurePool {
public:
    // Room for `items` results; `threads` workers (0: one per core;
    // 1: measured on the caller's thread).
    MeasurePool(std::size_t items, unsigned threads = 0);
    ~MeasurePool();
    MeasurePool(const MeasurePool&) = delete;
    MeasurePool& operator=(const MeasurePool&) = delete;

    // Measures a copy of the clip's PCM as item `index`, and writes it as
    // a WAV file to `file` when given; may wait while the queue is full.
    void submit(std::size_t index, adlib::Bytes pcm, std::optional<std::filesystem::path> file);
    // Writes PCM as a WAV file, measuring nothing.
    void write(std::string pcm, std::filesystem::path file);
    // Waits for every submitted clip; rethrows the first worker's failure.
    std::vector<ClipFacts> finish();

private:
    struct Job {
        std::optional<std::size_t> measure;  // the item to measure
        std::string pcm;
        std::optional<std::filesystem::path> file;
    };
    void run(Job& job, SpectrogramMaker& spectrograms);
    void push(Job job);
    void work(SpectrogramMaker& spectrograms);
    void stop();

    std::vector<ClipFacts> facts_;
    std::vector<std::unique_ptr<SpectrogramMaker>> makers_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Job> queue_;
    bool closing_ = false;
    std::exception_ptr failure_;
};

}  // namespace adlib_tool

#endif
