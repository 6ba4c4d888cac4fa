// What the report measures of one clip that the library accepted, and the
// pool of threads that measures a voice's clips while the library loads
// the next ones (the measuring costs far more than the loading), and
// hands on each item's block of the page in item order.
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
#include <string_view>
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
    std::uint64_t hash = 0;  // of the delivered PCM (XXH3, 64 bits); HashText shows it
    std::string thumbnail;   // min/max envelope for the table (waveform_envelope.h)
    // Until the item's block is made (held apart: a voice's facts are
    // kept whole to the end, its plots only until then).
    std::unique_ptr<DetailPlots> detail;
    std::string embedded;    // the clip as a WAV data: URI, where the page embeds it
};

// A clip's hash as the page shows it: 16 hex digits.
std::string HashText(std::uint64_t hash);

// `samplePeak` is the largest |sample|, as check measured it.
ClipFacts MeasureFacts(adlib::Samples samples, int samplePeak, SpectrogramMaker& spectrograms);

// One clip for the pool: the loaded clip itself, taken from the loading.
struct MeasureJob {
    std::size_t index = 0;
    LoadedClip clip;
    int samplePeak = 0;  // check's
    bool embed = false;                         // keep it as a data: URI
    std::optional<std::filesystem::path> file;  // write it as a WAV file here
    // The item's place in the page is final: its block is made as soon as
    // it is measured (with `audioLink`, the linked clip's URL, if any),
    // rather than from its facts once every clip is measured.
    bool blockNow = false;
    std::string audioLink;
    std::size_t sequence = 0;  // set by the pool: how many jobs came before it
};

// Where the pool sends the page's block of each item whose place is final
// as it is measured (MeasureJob::blockNow), in item order, each as soon as
// it and every one before it are made.
struct BlockStream {
    // Makes item `index`'s block on the worker that measured it; the
    // facts' plots are dropped after it.
    std::function<std::string(std::size_t index, const ClipFacts& facts, const std::string& audioLink)> make;
    // Called once a block, one call at a time, in item order.
    std::function<void(std::string_view block)> write;
};

class MeasurePool {
public:
    // Room for `items` results; `threads` workers (0: one per core;
    // 1: measured on the caller's thread).
    MeasurePool(std::size_t items, BlockStream blocks, unsigned threads = 0);
    ~MeasurePool();
    MeasurePool(const MeasurePool&) = delete;
    MeasurePool& operator=(const MeasurePool&) = delete;

    // Measures the clip as item `job.index`, and encodes or writes it as
    // asked; may wait while the queue is full.
    void submit(MeasureJob job);
    // Once every clip submitted so far is done: writes each item's kept
    // data: URI to its WAV file where one is given, and drops it (for
    // clips kept to embed that are linked after all); then sends each
    // item's block, with its clip's URL from `links` (one an item), to the
    // stream.
    void writeKept(const std::vector<ReportAudio::Spilled>& items, const std::vector<std::string>& links);
    // Waits for every submitted clip; rethrows the first worker's failure.
    std::vector<ClipFacts> finish();

private:
    // Measures the clip; returns its block, if it is made now.
    std::string run(MeasureJob& job, SpectrogramMaker& spectrograms);
    void work(SpectrogramMaker& spectrograms);
    // Hands on the block (empty: none) of the job submitted `sequence`th,
    // with every block before it that is ready; `lock` holds mutex_.
    void deliver(std::size_t sequence, std::string block, std::unique_lock<std::mutex>& lock);
    void stop();

    BlockStream blocks_;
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
    // Blocks made ahead of the one the stream waits for, by sequence
    // modulo their room; the loading waits while that room is full.
    std::vector<std::string> madeBlocks_;
    std::vector<bool> blockMade_;
    std::size_t submitted_ = 0;  // jobs handed in so far
    std::size_t delivered_ = 0;  // of those, the first delivered_ have had their blocks sent
    bool delivering_ = false;    // a thread is sending blocks
    std::exception_ptr failure_;
    std::size_t failureIndex_ = 0;  // the item whose job threw failure_
};

// Runs `task(i)` for every i below `count` on one thread per core;
// rethrows the first failure once all have stopped.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace adlib_tool

#endif
