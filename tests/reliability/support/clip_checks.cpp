#include "clip_checks.h"

#include <algorithm>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace adlib_reliability {
namespace {

FILE* const kForgottenStream = reinterpret_cast<FILE*>(static_cast<std::uintptr_t>(0x10));
unsigned char* const kForgottenBlock = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(0x20));

}  // namespace

AudioClip SentinelClip() {
    AudioClip clip;
    clip.stream = kForgottenStream;
    clip.pcmBuffer = kForgottenBlock;
    clip.formatTag = kSentinelTag;
    clip.pcmLength = kSentinelLength;
    clip.position = kSentinelPosition;
    return clip;
}

bool SameClip(const AudioClip& a, const AudioClip& b) {
    return a.stream == b.stream && a.pcmBuffer == b.pcmBuffer && a.formatTag == b.formatTag &&
           a.pcmLength == b.pcmLength && a.position == b.position;
}

int OpenDescriptorCount() {
#if defined(_WIN32)
    // Every open stream holds a handle of the process.
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
#else
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
#endif
}

Bytes CutDelivery(const Bytes& full, std::int32_t formatTag, std::size_t present) {
    Bytes cut = full;
    if (formatTag == 1) {
        std::fill(cut.begin() + static_cast<std::ptrdiff_t>(std::min(present, full.size())), cut.end(), 0);
        return cut;
    }
    // Bytes behind the last whole group of four are never written.
    const std::size_t codes = full.size() / 4;
    if (present >= codes) return cut;
    std::fill(cut.begin() + static_cast<std::ptrdiff_t>(4 * present),
              cut.begin() + static_cast<std::ptrdiff_t>(4 * codes), 0);
    if (present > 0) {
        const std::size_t lastSample = 4 * (present - 1);
        cut[lastSample + 2] = full[lastSample];
        cut[lastSample + 3] = full[lastSample + 1];
    }
    return cut;
}

Bytes CutStream(const Bytes& full, std::int32_t formatTag, std::uint32_t request, std::size_t present) {
    Bytes cut;
    const std::size_t storedPerRequest = formatTag == 1 ? request : request / 4;
    for (std::size_t offset = 0, first = 0; offset < full.size(); offset += request, first += storedPerRequest) {
        const auto at = full.begin() + static_cast<std::ptrdiff_t>(offset);
        const Bytes piece(at, at + static_cast<std::ptrdiff_t>(std::min<std::size_t>(request, full.size() - offset)));
        const Bytes done = CutDelivery(piece, formatTag, present > first ? present - first : 0);
        cut.insert(cut.end(), done.begin(), done.end());
    }
    return cut;
}

Bytes StreamAll(AudioClip* clip, std::uint32_t request, std::size_t total) {
    Bytes all;
    Bytes buffer(request);
    for (std::size_t done = 0; done < total; done += request) {
        std::fill(buffer.begin(), buffer.end(), kUntouched);
        if (ADLIB_GetAudioSegment(clip, request, buffer.data()) != ADLIB_OK) break;
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
}

}  // namespace adlib_reliability
