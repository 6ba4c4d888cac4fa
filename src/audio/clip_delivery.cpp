#include "audio/clip_delivery.h"

#include <cstdio>
#include <cstring>

#include "audio/g711.h"
#include "audio/wave_reader.h"
#include "catalog/audio_catalog.h"
#include "platform/file_access.h"
#include "platform/memory.h"

namespace adlib {
namespace {

// Codes read and expanded at a time: enough that each read costs little
// beside the expansion, few enough that the scratch block and the output
// it fills stay in the processor's caches while they are written.
constexpr std::uint32_t kCodesPerRead = 256 * 1024;

// Reads up to `codeCount` codes (1 or more) from the clip's stream and
// expands them into `target` as one block: the output is that of a single
// ExpandALawBlock or ExpandMuLawBlock over all the codes that arrived. The
// codes pass through a scratch block of at most kCodesPerRead; each read
// after the first lands behind the last code of the one before, which is
// expanded once more beside its successor and so gets the mean it lacked.
// `got` receives the codes that arrived; the reads stop at the first short
// one. Returns ADLIB_ERR_NO_MEMORY, having read nothing, when the scratch
// block cannot be had.
std::int32_t ExpandFromStream(AudioClip* clip, std::uint32_t codeCount, unsigned char* target, std::uint32_t& got) {
    const std::uint32_t room = codeCount < kCodesPerRead ? codeCount : kCodesPerRead;
    auto* codes = static_cast<std::uint8_t*>(AllocateBlock(room));
    if (codes == nullptr) return ADLIB_ERR_NO_MEMORY;
    void (*const expand)(const std::uint8_t*, std::int32_t, void*) =
        clip->formatTag == kTagALaw ? ExpandALawBlock : ExpandMuLawBlock;
    got = 0;
    std::uint32_t carried = 0;  // 1 from the second read on: the code held back
    while (got < codeCount) {
        const std::uint32_t remaining = codeCount - got;
        const std::uint32_t wanted = remaining < room - carried ? remaining : room - carried;
        const auto arrived = static_cast<std::uint32_t>(ReadBytes(clip->stream, codes + carried, wanted));
        if (arrived > 0) {
            expand(codes, static_cast<std::int32_t>(carried + arrived), target + (static_cast<std::size_t>(got) - carried) * 4);
        }
        got += arrived;
        if (arrived < wanted) break;
        codes[0] = codes[carried + arrived - 1];
        carried = 1;
    }
    FreeBlock(codes);
    return ADLIB_OK;
}

// Delivers one request. Whatever the file does not supply is zero, so a
// caller never sees memory the library did not write. `outIsZeroed` lets
// a whole load skip that fill: its block comes zeroed from the host, and
// filling it would touch every page of a length the file only claims.
std::int32_t DeliverSegment(AudioClip* clip, std::uint32_t bytes, void* out, bool outIsZeroed) {
    auto* target = static_cast<unsigned char*>(out);
    if (clip->formatTag == kTagPcm) {
        const std::size_t got = clip->stream != nullptr ? ReadBytes(clip->stream, target, bytes) : 0;
        if (!outIsZeroed && got < bytes) std::memset(target + got, 0, bytes - got);
        return ADLIB_OK;
    }

    const std::uint32_t codeCount = bytes / 4;
    if (codeCount == 0) return ADLIB_OK;
    if (clip->stream == nullptr) {  // only a caller's request: a whole load has its stream
        std::memset(target, 0, static_cast<std::size_t>(codeCount) * 4);
        return ADLIB_OK;
    }
    std::uint32_t got = 0;
    const std::int32_t expanded = ExpandFromStream(clip, codeCount, target, got);
    if (expanded != ADLIB_OK) return expanded;
    if (!outIsZeroed && got < codeCount) {
        std::memset(target + static_cast<std::size_t>(got) * 4, 0, (static_cast<std::size_t>(codeCount) - got) * 4);
    }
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

    // A file that holds every byte it claims fills the whole block, so the
    // block need not come zeroed (zeroing it would write it twice); one
    // that claims more than it holds gets zero pages from the host, which
    // cost no memory where the file leaves them untouched.
    const std::uint32_t stored = clip->formatTag == kTagPcm ? clip->pcmLength : clip->pcmLength / 4;
    const bool heldWhole = BytesAhead(clip->stream) >= static_cast<std::int64_t>(stored);
    auto* block = static_cast<unsigned char*>(heldWhole ? AllocateBlock(clip->pcmLength)
                                                        : AllocateZeroedBlock(clip->pcmLength));
    if (block == nullptr) {
        std::fclose(clip->stream);
        clip->stream = nullptr;
        return ADLIB_ERR_NO_MEMORY;
    }
    clip->pcmBuffer = block;
    // Should the file shrink meanwhile, the zeros behind what it still
    // holds are written, at most the length it held when measured.
    const std::int32_t delivered = DeliverSegment(clip, clip->pcmLength, block, !heldWhole);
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
