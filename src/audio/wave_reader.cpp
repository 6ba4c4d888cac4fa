#include "audio/wave_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/file_access.h"
#include "platform/memory.h"

namespace adlib {
namespace {

// The walk's reads, through the file layer. The "fmt " body is read whole
// into a block of its stated size, as its bytes are consumed from the file.
class FileWaveSource {
public:
    explicit FileWaveSource(std::FILE* file) : file_(file) {}

    bool ReadWord(unsigned char (&word)[4]) { return ReadBytes(file_, word, 4) == 4; }

    bool ReadFormatBody(std::uint32_t size, unsigned char (&fields)[kTestedFormatBytes], std::uint32_t& held) {
        auto* body = static_cast<unsigned char*>(AllocateBlock(size));
        if (body == nullptr) return false;
        held = static_cast<std::uint32_t>(ReadBytes(file_, body, size));
        if (held >= kTestedFormatBytes) std::memcpy(fields, body, kTestedFormatBytes);
        FreeBlock(body);
        return true;
    }

    void SkipChunk(const unsigned char (&)[4], std::uint32_t size) { SkipForward(file_, size); }

private:
    std::FILE* file_;
};

}  // namespace

std::int32_t OpenWaveFile(const char* path, AudioClip* clip) {
    std::FILE* file = OpenFileForReading(path);
    if (file == nullptr) return ADLIB_ERR_OPEN_FAILED;

    FileWaveSource source(file);
    const WaveWalk walk = WalkWave(source);
    const std::int32_t result = WaveResult(walk.stop);
    // A file refused for want of its "data" chunk has an accepted format,
    // which the caller still learns.
    if (result == ADLIB_OK || result == ADLIB_ERR_NO_DATA_CHUNK)
        clip->formatTag = static_cast<std::int32_t>(walk.format.tag);
    if (result != ADLIB_OK) {
        std::fclose(file);
        return result;
    }
    clip->stream = file;
    clip->pcmLength = DeliveredLength(walk.format.tag, walk.dataSize);
    clip->position = 0;
    return ADLIB_OK;
}

}  // namespace adlib
