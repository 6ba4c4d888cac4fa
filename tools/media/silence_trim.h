// --trim: leading and trailing silence cut, 50 ms of it kept on each side.
// Silence is every sample below a threshold as the library delivers it: a
// magnitude under kSilenceBelow (-50 dBFS, as `adlib info` counts it) or
// under the level the caller gives (see TrimLevel). Streamed: only the last
// 50 ms of a leading silence is held in memory; the trailing silence is
// written and then cut off the file's end.
#ifndef ADLIB_TOOLS_MEDIA_SILENCE_TRIM_H
#define ADLIB_TOOLS_MEDIA_SILENCE_TRIM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/clip_sink.h"
#include "media/clip_writer.h"

namespace adlib_tool {

constexpr int kSilenceBelow = 104;  // 32768 * 10^(-50/20), rounded up
constexpr unsigned kKeptSilenceMs = 50;

// The magnitude, as delivered, of a threshold in dBFS: the smallest one at
// or above it (-50 dBFS gives kSilenceBelow).
int SilenceLevelOf(double dbfs);

class SilenceTrimmer {
public:
    // `trim` false passes everything on. `rate` is the stored rate, each
    // stored sample `bytesPerSample` bytes.
    // `below` is the magnitude under which a sample is silence.
    SilenceTrimmer(ClipSink& writer, bool trim, unsigned rate, std::size_t bytesPerSample, int below = kSilenceBelow);

    // `stored` holds `count` samples as stored; `levels[i]` is the largest
    // magnitude that the library delivers for sample i.
    void Put(const std::uint8_t* stored, const int* levels, std::size_t count);

    // False when --trim found nothing but silence: what was written then
    // is only the last 50 ms, and the caller conforms the clip whole.
    bool soundSeen() const { return !trim_ || soundSeen_; }
    // The data bytes to keep.
    std::uint64_t KeptBytes() const;
    std::uint64_t leadingCut() const { return leadingCut_; }
    // False when every sample is kept: Put then ignores the levels.
    bool needsLevels() const { return trim_; }
    std::uint64_t trailingCut() const;

private:
    ClipSink& writer_;
    bool trim_;
    int below_;
    std::size_t keep_;           // samples of silence kept on each side
    std::size_t bytesPerSample_;
    bool soundSeen_ = false;
    std::vector<std::uint8_t> held_;  // the last `keep_` samples of leading silence
    std::uint64_t leadingCut_ = 0;
    std::uint64_t soundEnd_ = 0;      // data bytes up to the end of the last sound
};

}  // namespace adlib_tool

#endif
