// Float samples at the clip's rate to what a clip stores (16-bit PCM or
// G.711 codes, after a gain), with each sample's magnitude as the library
// delivers it (for --trim); and stored samples to a loudness meter as the
// library delivers them (16-bit as they are; G.711 expanded and doubled in
// rate), so that what is measured is what an engine plays.
#ifndef ADLIB_TOOLS_MEDIA_CLIP_ENCODER_H
#define ADLIB_TOOLS_MEDIA_CLIP_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/background_meter.h"
#include "media/conform.h"
#include "media/g711_encoder.h"
#include "media/quantiser.h"

namespace adlib_tool {

inline bool IsG711(ClipFormat format) { return format != ClipFormat::Pcm16; }
inline std::size_t BytesPerSample(ClipFormat format) { return format == ClipFormat::Pcm16 ? 2 : 1; }

class StoredEncoder {
public:
    StoredEncoder(ClipFormat format, bool dither, double gainDb);
    // Encodes `count` samples into bytes(); with `levels`, levels() holds
    // each one's delivered magnitude. Dither follows the samples in order,
    // so two encoders given the same samples give the same bytes.
    void Encode(const float* samples, std::size_t count, bool levels);
    const std::uint8_t* bytes() const { return bytes_.data(); }
    const int* levels() const { return levels_.data(); }

private:
    ClipFormat format_;
    Quantiser quantiser_;
    std::vector<std::int16_t> pcm_;
    std::vector<int> levels_;
    std::vector<std::uint8_t> bytes_;
};

class DeliveredFeed {
public:
    DeliveredFeed(ClipFormat format, BackgroundMeter& meter)
        : format_(format), meter_(meter), delivery_(format == ClipFormat::ALaw) {}
    void Add(const std::uint8_t* stored, std::size_t samples);
    void Finish();

private:
    ClipFormat format_;
    BackgroundMeter& meter_;
    G711Delivery delivery_;
    std::vector<std::int16_t> delivered_;
};

}  // namespace adlib_tool

#endif
