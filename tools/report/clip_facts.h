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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adlib.hpp"
#include "clip/clip_flags.h"
#include "clip/loaded_clip.h"
#include "report/report_audio.h"
#include "report/spectrogram.h"

namespace adlib_tool {

// The detail view's plots of a clip, for a page that holds no audio of it
// (a page with the PCM draws them itself): a compact min/max envelope and
// a thumbnail spectrogram, each in base64, with their shapes.
struct DetailPlots {
    std::string envelope;  // base64 of `columns` min/max pairs (waveform_envelope.h)
    std::size_t columns = 0;
    std::string cells;     // base64 of the spectrogram's frames * rows bytes (spectrogram.h)
    std::size_t frames = 0;
    std::size_t rows = 0;
    double secondsPerFrame = 0;
};

struct ClipFacts {
    bool measured = false;  // its levels are check's, in the item's findings
    double lufs = 0;         // integrated, EBU R128 (ungated under 400 ms); -inf when silent
    double ungatedSeconds = 0;  // > 0: a short clip, measured ungated over this length
    double truePeak = 0;     // dBTP, 4x oversampled; -inf for digital silence
    std::string hash;        // of the delivered PCM: 16 hex digits (XXH3, 64 bits)
    std::string thumbnail;   // min/max envelope for the table (waveform_envelope.h)
    DetailPlots detail;
    std::string embedded;    // the clip as a WAV data: URI, where the page embeds it
};

// `samplePeak` is the largest |sample|, as check measured it.
ClipFacts MeasureFacts(adlib::Samples samples, int samplePeak, SpectrogramMaker& spectrograms);

// One clip for the pool: the loaded clip itself, taken from the loading.
struct MeasureJob {
    std::size_t index = 0;
    LoadedClip clip;
    int samplePeak = 0;  // check's
    bool embed = false;                         // keep it as a data: URI
    std::optional<std::filesystem::path> file;  // write it as a WAV file here
};

class MeasurePool {
public:
    // Room for `items` results; `threads` workers (0: one per core;
    // 1: measured on the caller's thread).
    MeasurePool(std::size_t items, unsigned threads = 0);
    ~MeasurePool();
    MeasurePool(const MeasurePool&) = delete;
    MeasurePool& operator=(const MeasurePool&) = delete;

    // Measures the clip as item `job.index`, and encodes or writes it as
    // asked; may wait while the queue is full.
    void submit(MeasureJob job);
    // Once every clip submitted so far is done: writes each item's kept
    // data: URI to its WAV file where one is given, and drops it (for
    // clips kept to embed that are linked after all).
    void writeKept(const std::vector<ReportAudio::Spilled>& items);
    // Waits for every submitted clip; rethrows the first worker's failure.
    std::vector<ClipFacts> finish();

private:
    void run(MeasureJob& job, SpectrogramMaker& spectrograms);
    void work(SpectrogramMaker& spectrograms);
    void stop();

    std::vector<ClipFacts> facts_;
    std::vector<std::unique_ptr<SpectrogramMaker>> makers_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::condition_variable idle_;
    std::size_t busy_ = 0;
    std::deque<MeasureJob> queue_;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::size_t failureIndex_ = 0;  // the item whose job threw failure_
};

// Runs `task(i)` for every i below `count` on one thread per core;
// rethrows the first failure once all have stopped.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace adlib_tool

#endif
