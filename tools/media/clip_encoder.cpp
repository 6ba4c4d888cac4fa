/*
 * Turns float samples into stored clip bytes, and stored bytes into the 16-bit samples a loudness
 * meter is fed. Each Encode reuses the encoder's buffers, so its bytes and levels must be used
 * before the next call. A feed takes its Add calls in sample order, then Finish.
 */
#include "media/clip_encoder.h"

#include <cmath>
#include <cstdlib>

namespace adlib_tool {

// The gain in dB becomes an amplitude factor: 0 dB gives 1, 20 dB gives 10.
StoredEncoder::StoredEncoder(ClipFormat format, bool dither, double gainDb)
    : format_(format), quantiser_(dither, static_cast<float>(std::pow(10.0, gainDb / 20.0))) {}

void StoredEncoder::Encode(const float* samples, std::size_t count, bool levels) {
    pcm_.resize(count);
    quantiser_.Convert(samples, count, pcm_.data());
    if (levels) levels_.resize(count);
    if (format_ == ClipFormat::Pcm16) {
        bytes_.resize(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto bits = static_cast<std::uint16_t>(pcm_[i]);
            bytes_[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
            bytes_[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
        }
        // Widened to int first: -32768 gives 32768, which 16 bits cannot hold.
        if (levels)
            for (std::size_t i = 0; i < count; ++i) levels_[i] = std::abs(static_cast<int>(pcm_[i]));
        return;
    }
    const bool aLaw = format_ == ClipFormat::ALaw;
    bytes_.resize(count);
    // The levels below come from these codes expanded again, so they include the G.711 rounding.
    for (std::size_t i = 0; i < count; ++i) bytes_[i] = aLaw ? EncodeALaw(pcm_[i]) : EncodeMuLaw(pcm_[i]);
    if (levels)
        for (std::size_t i = 0; i < count; ++i)
            levels_[i] = std::abs(static_cast<int>(aLaw ? ExpandALaw(bytes_[i]) : ExpandMuLaw(bytes_[i])));
}

void DeliveredFeed::Add(const std::uint8_t* stored, std::size_t samples) {
    if (samples == 0) return;
    if (format_ == ClipFormat::Pcm16) {
        delivered_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i)
            delivered_[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(stored[2 * i] | (stored[2 * i + 1] << 8)));
    } else {
        delivery_.Add(stored, samples, delivered_);
    }
    meter_.Add(delivered_.data(), delivered_.size());
}

void DeliveredFeed::Finish() {
    // Pcm16 samples were all metered in Add.
    if (!IsG711(format_)) return;
    delivery_.Finish(delivered_);
    meter_.Add(delivered_.data(), delivered_.size());
}

}  // namespace adlib_tool
