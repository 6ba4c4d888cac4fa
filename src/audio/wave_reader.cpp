#include "audio/wave_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/file_access.h"
#include "platform/memory.h"

namespace adlib {
namespace {

// The fields the format test needs lie in the first 16 body bytes.
constexpr std::uint32_t kTestedFormatBytes = 16;

std::uint32_t ReadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Reads four bytes; false when the file ends first.
bool ReadWord(std::FILE* file, unsigned char (&word)[4]) {
    return std::fread(word, 1, 4, file) == 4;
}

bool ReadId(std::FILE* file, const char* expected) {
    unsigned char word[4];
    return ReadWord(file, word) && std::memcmp(word, expected, 4) == 0;
}

bool FormatAccepted(std::uint16_t tag, std::uint32_t rate, std::uint16_t bits) {
    if (tag == kTagPcm) return rate == 16000 && bits == 16;
    if (tag == kTagALaw || tag == kTagMuLaw) return rate == 8000 && bits == 8;
    return false;  // any other tag would only be delivered as noise
}

std::int32_t Refuse(std::FILE* file, std::int32_t result) {
    std::fclose(file);
    return result;
}

// Skips whole chunks until the "data" id; true when it was found, with the
// stream at its size field. Chunk sizes are taken as stated (no pad byte).
bool FindDataChunk(std::FILE* file) {
    for (;;) {
        unsigned char id[4];
        if (!ReadWord(file, id)) return false;
        if (std::memcmp(id, "data", 4) == 0) return true;
        unsigned char size[4];
        if (!ReadWord(file, size)) return false;  // the next id read meets the end too
        SkipForward(file, ReadU32(size));
    }
}

}  // namespace

std::int32_t OpenWaveFile(const char* path, AudioClip* clip) {
    std::FILE* file = OpenFileForReading(path);
    if (file == nullptr) return ADLIB_ERR_OPEN_FAILED;

    if (!ReadId(file, "RIFF")) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);
    unsigned char riffSize[4];
    (void)ReadWord(file, riffSize);  // not used: a short read fails the next id
    if (!ReadId(file, "WAVE")) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);
    if (!ReadId(file, "fmt ")) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);

    unsigned char sizeField[4];
    if (!ReadWord(file, sizeField)) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);
    const std::uint32_t formatSize = ReadU32(sizeField);
    if (formatSize < kTestedFormatBytes) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);

    auto* body = static_cast<unsigned char*>(AllocateBlock(formatSize));
    if (body == nullptr) return Refuse(file, ADLIB_ERR_NO_MEMORY);
    const std::size_t got = std::fread(body, 1, formatSize, file);
    if (got < kTestedFormatBytes) {
        FreeBlock(body);
        return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);
    }
    const std::uint16_t tag = ReadU16(body);
    const std::uint32_t rate = ReadU32(body + 4);
    const std::uint16_t bits = ReadU16(body + 14);
    FreeBlock(body);
    if (!FormatAccepted(tag, rate, bits)) return Refuse(file, ADLIB_ERR_UNSUPPORTED_FORMAT);

    clip->formatTag = static_cast<std::int32_t>(tag);
    if (got < formatSize) return Refuse(file, ADLIB_ERR_NO_DATA_CHUNK);
    if (!FindDataChunk(file)) return Refuse(file, ADLIB_ERR_NO_DATA_CHUNK);
    unsigned char dataSize[4];
    if (!ReadWord(file, dataSize)) return Refuse(file, ADLIB_ERR_NO_DATA_CHUNK);

    const std::uint32_t size = ReadU32(dataSize);
    clip->stream = file;
    clip->pcmLength = tag == kTagPcm ? size : size * 4u;  // wraps to 32 bits, as stored lengths do
    clip->position = 0;
    return ADLIB_OK;
}

}  // namespace adlib
