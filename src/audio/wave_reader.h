// Opens a WAVE file, tests that it is one of the accepted formats and
// leaves the stream at its first sample byte.
#ifndef ADLIB_AUDIO_WAVE_READER_H
#define ADLIB_AUDIO_WAVE_READER_H

#include <cstdint>

#include "adlib.h"
#include "rules/wave_rules.h"

namespace adlib {

// Accepted: tag 1 at 16000 Hz with 16 bits, tags 6 and 7 at 8000 Hz with
// 8 bits; "fmt " must be the first chunk (rules/wave_rules.h). On ADLIB_OK
// the clip gets stream, formatTag, pcmLength (data size, times four for
// G.711) and position 0. formatTag is also written on
// ADLIB_ERR_NO_DATA_CHUNK. On every failure the stream is closed. Never
// touches pcmBuffer.
std::int32_t OpenWaveFile(const char* path, AudioClip* clip);

}  // namespace adlib

#endif
