#include "audio/clip_delivery.h"

#include <cstdio>
#include <cstring>

#include "audio/g711.h"
#include "audio/wave_reader.h"
#include "catalog/audio_catalog.h"
#include "platform/memory.h"

namespace adlib {
namespace {

// Delivers one request. Whatever the file does not supply is zero, so a
// caller never sees memory the library did not write. `outIsZeroed` lets
// a whole load skip that fill: its block comes zeroed from the host, and
// filling it would touch every page of a length the file only claims.
std::int32_t DeliverSegment(AudioClip* clip, std::uint32_t bytes, void* out, bool outIsZeroed) {
    auto* target = static_cast<unsigned char*>(out);
    if (clip->formatTag == kTagPcm) {
        const std::size_t got = clip->stream != nullptr ? std::fread(target, 1, bytes, clip->stream) : 0;
        if (!outIsZeroed && got < bytes) std::memset(target + got, 0, bytes - got);
        return ADLIB_OK;
    }

    const std::uint32_t codeCount = bytes / 4;
    if (codeCount == 0) return ADLIB_OK;
    if (clip->stream == nullptr) {  // only a caller's request: a whole load has its stream
        std::memset(target, 0, static_cast<std::size_t>(codeCount) * 4);
        return ADLIB_OK;
    }
    auto* codes = static_cast<std::uint8_t*>(AllocateBlock(codeCount));
    if (codes == nullptr) return ADLIB_ERR_NO_MEMORY;
    const std::size_t got = std::fread(codes, 1, codeCount, clip->stream);
    if (got > 0) {
        const auto n = static_cast<std::int32_t>(got);
        if (clip->formatTag == kTagALaw) {
            ExpandALawBlock(codes, n, target);
        } else {
            ExpandMuLawBlock(codes, n, target);
        }
    }
    if (!outIsZeroed && got < codeCount) {
        std::memset(target + got * 4, 0, (static_cast<std::size_t>(codeCount) - got) * 4);
    }
    FreeBlock(codes);
    return ADLIB_OK;
}

}  // namespace

std::int32_t LoadAudio(const AudioCatalog& catalog, const char* name, AudioClip* clip,
                       std::int32_t whole) {
    clip->stream = nullptr;
    clip->pcmBuffer = nullptr;

    char path[kPathBufferSize];
    if (!catalog.CompleteClipPath(name, path)) return ADLIB_ERR_INVALID_PATH;
    const std::int32_t opened = OpenWaveFile(path, clip);
    if (opened != ADLIB_OK) return opened;
    if (whole == 0) return ADLIB_OK;

    auto* block = static_cast<unsigned char*>(AllocateZeroedBlock(clip->pcmLength));
    if (block == nullptr) {
        std::fclose(clip->stream);
        clip->stream = nullptr;
        return ADLIB_ERR_NO_MEMORY;
    }
    clip->pcmBuffer = block;
    const std::int32_t delivered = DeliverSegment(clip, clip->pcmLength, block, true);
    std::fclose(clip->stream);
    clip->stream = nullptr;
    if (delivered != ADLIB_OK) {
        FreeBlock(block);
        clip->pcmBuffer = nullptr;
        return delivered;
    }
    return ADLIB_OK;
}

std::int32_t LoadAudioEx(const AudioCatalog& catalog, const char* reference, AudioClip* clip,
                         std::int32_t whole) {
    const bool isFileName = reference[0] != '@' && reference[0] != '#';
    if (isFileName && std::strlen(reference) >= kPathBufferSize) {
        // Too long for the resolution buffer: refused like a path that
        // does not fit, with the clip emptied as every load empties it.
        clip->stream = nullptr;
        clip->pcmBuffer = nullptr;
        return ADLIB_ERR_INVALID_PATH;
    }
    char realName[kPathBufferSize];
    if (catalog.GetRealName(reference, realName) == 0) return ADLIB_ERR_NAME_UNRESOLVED;
    return LoadAudio(catalog, realName, clip, whole);
}

std::int32_t GetAudioSegment(AudioClip* clip, std::uint32_t bytes, void* out) {
    return DeliverSegment(clip, bytes, out, false);
}

void ClearAudio(AudioClip* clip) {
    if (clip->stream != nullptr) {
        std::fclose(clip->stream);
        clip->stream = nullptr;
    }
    if (clip->pcmBuffer != nullptr) {
        FreeBlock(clip->pcmBuffer);
        clip->pcmBuffer = nullptr;
    }
}

}  // namespace adlib
