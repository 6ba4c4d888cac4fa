// The WAVE files the library accepts, and the walk through their chunks
// that finds the samples. The library's reader drives the walk over its
// file layer; the tool's probe drives the same walk over its own reads to
// say why a file is refused, so the two cannot disagree about a header.
#ifndef ADLIB_RULES_WAVE_RULES_H
#define ADLIB_RULES_WAVE_RULES_H

#include <cstdint>
#include <cstring>

#include "adlib.h"

namespace adlib {

constexpr std::int32_t kTagPcm = 1;
constexpr std::int32_t kTagALaw = 6;
constexpr std::int32_t kTagMuLaw = 7;

// The fields the format test needs lie in the first 16 body bytes of the
// "fmt " chunk; a chunk that states fewer is refused.
constexpr std::uint32_t kTestedFormatBytes = 16;

inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint16_t ReadLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct WaveFormatFields {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;  // not tested: any count is delivered as one channel
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

inline WaveFormatFields ReadFormatFields(const unsigned char (&fields)[kTestedFormatBytes]) {
    WaveFormatFields format;
    format.tag = ReadLe16(fields);
    format.channels = ReadLe16(fields + 2);
    format.rate = ReadLe32(fields + 4);
    format.bits = ReadLe16(fields + 14);
    return format;
}

// What every accepted clip is delivered as: 16 kHz mono 16-bit PCM, so
// 32,000 bytes a second. G.711 clips are stored at 8 kHz.
constexpr std::uint32_t kDeliveredRate = 16000;
constexpr std::uint32_t kDeliveredBytesPerSecond = kDeliveredRate * 2;
constexpr std::uint32_t kG711Rate = 8000;

// Accepted: tag 1 at 16000 Hz with 16 bits, tags 6 and 7 at 8000 Hz with
// 8 bits.
inline bool FormatAccepted(std::uint16_t tag, std::uint32_t rate, std::uint16_t bits) {
    if (tag == kTagPcm) return rate == kDeliveredRate && bits == 16;
    if (tag == kTagALaw || tag == kTagMuLaw) return rate == kG711Rate && bits == 8;
    return false;  // any other tag would only be delivered as noise
}

// Bytes of 16 kHz 16-bit PCM that a "data" chunk of `dataSize` bytes
// yields: each G.711 code becomes two samples of two bytes. Wraps to 32
// bits, as stored lengths do.
inline std::uint32_t DeliveredLength(std::uint16_t tag, std::uint32_t dataSize) {
    return tag == kTagPcm ? dataSize : dataSize * 4u;
}

// Where a walk through a WAVE file ends, in the order the walk meets them.
enum class WaveStop {
    riffId,          // the file does not start with "RIFF" (or ends first)
    formId,          // the RIFF form is not "WAVE" (or the file ends first)
    formatId,        // the first chunk is not "fmt " (or the file ends first)
    formatSize,      // the file ends inside the "fmt " chunk's size
    formatTooSmall,  // the "fmt " chunk states fewer than 16 bytes
    noMemory,        // the "fmt " chunk's body could not be held
    formatFields,    // the file ends inside the format fields
    formatRefused,   // a format that is not accepted
    formatBody,      // the file ends inside the rest of the "fmt " chunk
    chunkId,         // the file ends where a chunk id belongs: no "data" chunk
    chunkSize,       // the file ends inside the size of a chunk that is not "data"
    dataSize,        // the file ends inside the "data" chunk's size
    dataFound,       // the next byte is the first sample byte
};

struct WaveWalk {
    WaveStop stop = WaveStop::riffId;
    std::uint32_t formatSize = 0;  // as stated, from formatTooSmall on
    std::uint32_t formatHeld = 0;  // "fmt " body bytes the file holds, from formatFields on
    WaveFormatFields format;       // from formatRefused on
    std::uint32_t dataSize = 0;    // as stated, at dataFound
};

inline std::int32_t WaveResult(WaveStop stop) {
    switch (stop) {
        case WaveStop::noMemory: return ADLIB_ERR_NO_MEMORY;
        case WaveStop::formatBody:
        case WaveStop::chunkId:
        case WaveStop::chunkSize:
        case WaveStop::dataSize: return ADLIB_ERR_NO_DATA_CHUNK;
        case WaveStop::dataFound: return ADLIB_OK;
        default: return ADLIB_ERR_UNSUPPORTED_FORMAT;
    }
}

// Reads four bytes and compares them with `expected`.
template <typename Source>
bool ReadWaveId(Source& source, const char* expected) {
    unsigned char word[4];
    return source.ReadWord(word) && std::memcmp(word, expected, 4) == 0;
}

// Walks a WAVE file from its first byte: "RIFF", a size that is not used,
// "WAVE", then "fmt " as the first chunk, its format tested, then chunks
// skipped whole until the "data" id, and that chunk's size. Chunk sizes
// are taken as stated: no pad byte is skipped behind an odd one.
// `source` reads the file in order:
//   bool ReadWord(unsigned char (&word)[4])
//       the next four bytes; false when the file ends first.
//   bool ReadFormatBody(std::uint32_t size, unsigned char (&fields)[kTestedFormatBytes],
//                       std::uint32_t& held)
//       the "fmt " chunk's body of `size` bytes (16 or more): its first 16
//       bytes into `fields`, the bytes the file holds of it into `held`;
//       false when the body cannot be held.
//   void SkipChunk(const unsigned char (&id)[4], std::uint32_t size)
//       moves forward over the body of a chunk that is not "data"; a
//       target beyond the end is allowed, the next read then fails.
template <typename Source>
WaveWalk WalkWave(Source& source) {
    WaveWalk walk;
    const auto stop = [&walk](WaveStop where) {
        walk.stop = where;
        return walk;
    };
    if (!ReadWaveId(source, "RIFF")) return stop(WaveStop::riffId);
    unsigned char word[4];
    (void)source.ReadWord(word);  // the RIFF size: a short read fails the next id
    if (!ReadWaveId(source, "WAVE")) return stop(WaveStop::formId);
    if (!ReadWaveId(source, "fmt ")) return stop(WaveStop::formatId);

    if (!source.ReadWord(word)) return stop(WaveStop::formatSize);
    walk.formatSize = ReadLe32(word);
    if (walk.formatSize < kTestedFormatBytes) return stop(WaveStop::formatTooSmall);
    unsigned char fields[kTestedFormatBytes];
    if (!source.ReadFormatBody(walk.formatSize, fields, walk.formatHeld)) return stop(WaveStop::noMemory);
    if (walk.formatHeld < kTestedFormatBytes) return stop(WaveStop::formatFields);
    walk.format = ReadFormatFields(fields);
    if (!FormatAccepted(walk.format.tag, walk.format.rate, walk.format.bits)) return stop(WaveStop::formatRefused);
    if (walk.formatHeld < walk.formatSize) return stop(WaveStop::formatBody);

    for (;;) {
        unsigned char id[4];
        if (!source.ReadWord(id)) return stop(WaveStop::chunkId);
        const bool isData = std::memcmp(id, "data", 4) == 0;
        if (!source.ReadWord(word)) return stop(isData ? WaveStop::dataSize : WaveStop::chunkSize);
        if (isData) {
            walk.dataSize = ReadLe32(word);
            return stop(WaveStop::dataFound);
        }
        source.SkipChunk(id, ReadLe32(word));
    }
}

}  // namespace adlib

#endif
