// Loading clips streamed or whole, delivering their samples as 16 kHz
// 16-bit PCM, and releasing what a clip holds.
#ifndef ADLIB_AUDIO_CLIP_DELIVERY_H
#define ADLIB_AUDIO_CLIP_DELIVERY_H

#include <cstdint>

#include "adlib.h"

namespace adlib {

class AudioCatalog;

std::int32_t LoadAudio(const AudioCatalog& catalog, const char* name, AudioClip* clip,
                       std::int32_t whole);
std::int32_t LoadAudioEx(const AudioCatalog& catalog, const char* reference, AudioClip* clip,
                         std::int32_t whole);
std::int32_t GetAudioSegment(AudioClip* clip, std::uint32_t bytes, void* out);
void ClearAudio(AudioClip* clip);

}  // namespace adlib

#endif
